/* What a data field's Write sends, and the row that shows it went: shared by
 * the socket, serial and packet panels. */
#include "monitor.h"
#include "row_text.h"

#include <string.h>

namespace {

const char *const kEndings[EOL_COUNT] = {"", "\r", "\n", "\r\n"};

/* The field's whole text, however long. */
std::string field_text(Row field)
{
    xwidget *w = g_monitor->controls[field].w;
    const int length = GetWindowTextLengthA(w->hwnd);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    const int n = w->ops->get_text_n(w, &text[0], static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

} // namespace

bool field_bytes(Row field, bool hex, bool with_ending, const char *tag, std::string *out)
{
    const std::string text = field_text(field);
    if (!hex) {
        *out = text;
        if (with_ending && !out->empty())
            out->append(kEndings[g_monitor->choices.line_ending]);
        return true;
    }
    out->assign(text.size() / 2 + 1, '\0');
    std::string bad;
    const int n = row_hex_bytes(text.c_str(), &(*out)[0], &bad, g_monitor->host->hex_to_digit);
    if (n < 0) {
        log_row(tag, "bad hex group \"" + bad + "\": nothing sent");
        return false;
    }
    out->resize(static_cast<size_t>(n)); /* a hex write goes out byte for byte: no line ending */
    return true;
}

bool within_limit(const char *tag, const std::string &bytes, size_t limit, const char *what)
{
    if (bytes.size() <= limit)
        return true;
    log_row(tag, std::to_string(bytes.size()) + " bytes not sent: " + what + " takes at most " + std::to_string(limit) +
                     " bytes");
    return false;
}

void sent_row(Row lamp, const std::string &bytes)
{
    if (g_monitor->choices.show_sent)
        channel_row(lamp, "OnSend", data_text(bytes.data(), static_cast<int>(bytes.size())));
}
