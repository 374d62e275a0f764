/* trafcat capture: frames of one adapter through cPacket, as hex rows, and
 * with --pcap to a pcap file (or, with "-", to standard output, the rows then
 * going to standard error). */
#include "stop.h"
#include "trafcat.h"

#include "facade.h"

#include <stdio.h>

namespace {

Output *g_out = nullptr; /* the frames' callback reaches it; set before Open */

int on_frame(char *data, int length, void *)
{
    Event e{"capture", "OnReadFrom"};
    e.data = data;
    e.length = length;
    e.always_hex = true; /* frames are bytes: hex, as the monitor shows them */
    g_out->event(e);
    return 0;
}

} // namespace

int run_capture(const Common &c, const std::string &mac, const std::string &pcap, const std::string &filter)
{
    /* the rows leave standard output to the pcap stream when it goes there */
    static Output out(pcap == "-" ? stderr : stdout, c.format, c.count);
    static cPacket capture;
    g_out = &out;
    if (capture.Create() != 0) {
        fprintf(stderr, "trafcat: the capture component cannot be loaded (relaykit, sniffkit)\n");
        return 1;
    }
    char error[256] = "";
    std::string expression = filter, file = pcap;
    if (!filter.empty() && capture.SetFilter(&expression[0], error) != 0) {
        fprintf(stderr, "trafcat: capture filter \"%s\": %s\n", filter.c_str(), error);
        capture.Destroy();
        return 2;
    }
    if (!pcap.empty() && capture.SetDump(&file[0], error) != 0) {
        fprintf(stderr, "trafcat: pcap file %s: %s\n", pcap.c_str(), error);
        capture.Destroy();
        return 1;
    }
    capture.SetCallback(on_frame, nullptr);
    std::string adapter = mac;
    if (capture.Open(&adapter[0], 0) < 0) {
        fprintf(stderr,
                "trafcat: adapter %s cannot be opened for capture (no such MAC here, or no rights: root or "
                "cap_net_raw and cap_net_admin)\n",
                mac.c_str());
        capture.Destroy();
        return 1;
    }
    fprintf(stderr, "trafcat: capture %s open\n", mac.c_str());
    Common run = c;
    if (run.eol.empty())
        run.eol = "none"; /* a frame needs its bounds: one a line, without the line's end */
    start_input(run, [](const std::string &frame) {
        if (capture.Write(const_cast<char *>(frame.data()), static_cast<int>(frame.size())) < 0)
            run_fail("the frame of " + std::to_string(frame.size()) + " bytes was not sent", false);
    });
    wait_for_end(run, &out, [&pcap] {
        char why[256] = "";
        if (!pcap.empty() && capture.GetDumpError(why) != 0)
            run_fail(why, true); /* the file keeps its whole frames */
    });
    capture.Close();
    capture.Destroy(); /* closes the pcap file, flushed */
    out.drain();
    return 0;
}
