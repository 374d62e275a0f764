/* What a data field's Write sends, and the row that shows it went: shared by
 * the socket, serial and packet panels. */
#include "monitor.h"
#include "row_text.h"

#include <string.h>

namespace {

const char *const kEndings[EOL_COUNT] = {"", "\r", "\n", "\r\n"};

} // namespace

bool field_bytes(Row field, bool hex, bool with_ending, const char *tag, std::string *out)
{
    char text[1024];
    control_text(field, text, sizeof text);
    if (!hex) {
        out->assign(text);
    } else {
        out->assign(strlen(text) / 2 + 1, '\0');
        std::string bad;
        const int n = row_hex_bytes(text, &(*out)[0], &bad, g_monitor->host->hex_to_digit);
        if (n < 0) {
            log_row(tag, "bad hex group \"" + bad + "\": nothing sent");
            return false;
        }
        out->resize(static_cast<size_t>(n));
    }
    if (with_ending && !out->empty())
        out->append(kEndings[g_monitor->choices.line_ending]);
    return true;
}

void sent_row(Row lamp, const std::string &bytes)
{
    if (g_monitor->choices.show_sent)
        channel_row(lamp, "OnSend", data_text(bytes.data(), static_cast<int>(bytes.size())));
}
