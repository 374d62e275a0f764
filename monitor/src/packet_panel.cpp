/* The packet-capture panel: the adapter list made at start-up, open and
 * close of capture on the chosen adapter, frames logged as hex rows, and
 * the data field sent as one frame. */
#include "monitor.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

int on_packet(char *data, int length, void *)
{
    append_row(ROW_PACKET_LAMP, hex_text(data, length)); /* hex in both modes */
    return 0;
}

} // namespace

namespace {

const char *const kNoLibrary = "the capture library could not be loaded";

void make_capture(AdapterList *a)
{
    if (a->capture)
        return;
    a->capture.emplace();
    a->capture->Create();
}

} // namespace

bool capture_setup(MonitorState *m, const char *pcap_file, const char *filter, std::string *why)
{
    make_capture(&m->adapters);
    cPacket *c = &*m->adapters.capture;
    char error[256] = "";
    if (filter != nullptr && filter[0] != '\0' && c->SetFilter(const_cast<char *>(filter), error) != 0) {
        *why = std::string("capture filter \"") + filter + "\": " + (error[0] != '\0' ? error : kNoLibrary);
        return false;
    }
    if (pcap_file != nullptr && pcap_file[0] != '\0' && c->SetDump(const_cast<char *>(pcap_file), error) != 0) {
        *why = std::string("pcap file ") + pcap_file + ": " + (error[0] != '\0' ? error : kNoLibrary);
        return false;
    }
    m->adapters.dumping = pcap_file != nullptr && pcap_file[0] != '\0';
    return true;
}

void packet_check_dump(MonitorState *m)
{
    AdapterList *a = &m->adapters;
    char error[256] = "";
    if (!a->dumping || a->dump_failure_said || !a->capture || a->capture->GetDumpError(error) == 0)
        return;
    a->dump_failure_said = true;
    log_row("Capture", std::string(error) + "; capture goes on, its frames no longer go to the file");
}

/* Without the rights to capture no adapter opens: the list stays empty and
 * the rest of the monitor works as before. */
void packet_startup(MonitorState *m)
{
    AdapterList *a = &m->adapters;
    for (int i = 0; i < MON_ADAPTERS; i++)
        a->mac_texts[i] = a->texts[i];
    a->mac_texts[MON_ADAPTERS] = nullptr;
    make_capture(a);
    a->mac_count = a->capture->GetMacList(a->mac_texts);
}

namespace {

/* The interfaces' names by hardware address, from the adapter table of the
 * monitor's network namespace (the one capture lists). */
void find_names(AdapterList *a)
{
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW)
        return;
    std::vector<unsigned char> buffer(size);
    auto *table = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    if (GetAdaptersInfo(table, &size) != NO_ERROR)
        return;
    for (PIP_ADAPTER_INFO i = table; i != nullptr; i = i->Next) {
        if (i->AddressLength != 6)
            continue;
        char mac[18];
        snprintf(mac, sizeof mac, "%.02X:%.02X:%.02X:%.02X:%.02X:%.02X", i->Address[0], i->Address[1], i->Address[2],
                 i->Address[3], i->Address[4], i->Address[5]);
        for (int n = 0; n < a->mac_count && n < MON_ADAPTERS; n++)
            if (strcmp(a->texts[n], mac) == 0 && a->names[n][0] == '\0')
                snprintf(a->names[n], sizeof a->names[n], "%.63s", i->Description);
    }
}

} // namespace

void fill_adapters(MonitorState *m)
{
    xwidget *box = m->controls[ROW_ADAPTER].w;
    find_names(&m->adapters);
    for (int i = 0; i < m->adapters.mac_count && i < MON_ADAPTERS; i++)
        box->ops->cb_add(box, m->adapters.mac_texts[i]);
    SendMessageA(box->hwnd, CB_SETDROPPEDWIDTH, 300, 0); /* room for the names beside the MACs */
}

std::string adapter_item_text(const MonitorState *m, int index)
{
    if (index < 0 || index >= m->adapters.mac_count || index >= MON_ADAPTERS)
        return "";
    const AdapterList &a = m->adapters;
    return a.names[index][0] != '\0' ? std::string(a.texts[index]) + "  " + a.names[index] : a.texts[index];
}

void draw_adapter(const MonitorState *m, const DRAWITEMSTRUCT *item)
{
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    FillRect(item->hDC, &r,
             reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(selected ? COLOR_HIGHLIGHT + 1 : COLOR_WINDOW + 1)));
    const int index = static_cast<int>(item->itemID);
    const std::string text = (item->itemState & ODS_COMBOBOXEDIT) && index >= 0 && index < m->adapters.mac_count
                                 ? m->adapters.texts[index]
                                 : adapter_item_text(m, index);
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    r.left += 3;
    DrawTextA(item->hDC, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

/* A failed open (no adapter chosen, or none with that MAC opened) says why
 * and leaves the panel closed. */
void packet_open(MonitorState *m)
{
    AdapterList *a = &m->adapters;
    char selected[256];
    selection_text(ROW_ADAPTER, selected);
    char mac[18];
    snprintf(mac, sizeof mac, "%.17s", selected);
    std::string bad;
    if (!a->capture || mac[0] == '\0') {
        bad = "no adapter chosen (capturing needs root or cap_net_raw and cap_net_admin)";
    } else {
        a->capture->SetCallback(on_packet, a);
        if (a->capture->Open(mac, 0) < 0)
            bad = std::string("adapter ") + mac + " cannot be opened for capture";
    }
    if (!bad.empty()) {
        open_failed(ROW_PACKET_OPEN, "Capture", bad);
        packet_close(m);
        return;
    }
    a->open = true;
    enable(ROW_PACKET_WRITE, true);
    set_lamp(ROW_PACKET_LAMP, LAMP_OPEN);
}

void packet_close(MonitorState *m)
{
    enable(ROW_PACKET_WRITE, false);
    if (m->adapters.capture && m->adapters.open)
        m->adapters.capture->Close();
    m->adapters.open = false;
    set_lamp(ROW_PACKET_LAMP, LAMP_CLOSED);
}

/* The typed characters as they are in both modes, or hex pairs when the log
 * menu asks for them. */
void packet_write(MonitorState *m)
{
    std::string frame;
    if (!m->adapters.capture || !field_bytes(ROW_PACKET_DATA, m->choices.hex_writes, false, "Capture", &frame) ||
        frame.empty() || !within_limit("Capture", frame, 1514, "an Ethernet frame (14-byte header, 1500 of payload)"))
        return;
    if (m->adapters.capture->Write(&frame[0], static_cast<int>(frame.size())) < 0)
        log_row("Capture", "write failed: the frame was not sent");
    else
        sent_row(ROW_PACKET_LAMP, frame);
}

void packet_end(MonitorState *m)
{
    AdapterList *a = &m->adapters;
    if (!a->capture)
        return;
    if (a->open)
        a->capture->Close();
    a->open = false;
    a->capture->Destroy();
    a->capture.reset();
}
