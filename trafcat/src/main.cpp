/* trafcat: trafview's channels from the command line. The options are read
 * and checked here (bad usage: the reason and the usage line, exit 2); each
 * channel's run opens it, prints its events and closes it. */
#include "shm_text.h"
#include "stop.h"
#include "trafcat.h"

#include <CLI/CLI.hpp>

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

bool is_ipv4(const std::string &text)
{
    int parts = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t dot = text.find('.', at);
        if (dot == std::string::npos)
            dot = text.size();
        const std::string part = text.substr(at, dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        parts++;
        at = dot + 1;
    }
    return parts == 4;
}

/* HOST:PORT with a dotted IPv4 host (empty for a server) and a port 1 to 65535. */
std::string split_endpoint(const std::string &typed, bool server, std::string *host, int *port)
{
    // An empty result means success; any other result is the reason shown in the usage message.
    // Blanks and tabs around the value are dropped first, so " :8080 " still parses, and the last
    // colon splits host from port.
    const size_t first = typed.find_first_not_of(" \t"), last = typed.find_last_not_of(" \t");
    const std::string text = first == std::string::npos ? "" : typed.substr(first, last - first + 1);
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return "HOST:PORT expected, not " + text;
    *host = text.substr(0, colon);
    const std::string p = text.substr(colon + 1);
    // At most five digits keeps stoi in range before the 1 to 65535 test: "0" and "70000" are
    // refused, and "8080" passes.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos || std::stoi(p) < 1 ||
        std::stoi(p) > 65535)
        return "invalid port " + p + " (1 to 65535)";
    *port = std::stoi(p);
    // Only a server may leave the host empty, as in ":8080"; a client always needs a dotted IPv4
    // host.
    if (host->empty() && server)
        return "";
    if (!is_ipv4(*host))
        return "invalid address " + *host + " (dotted IPv4" + (server ? ", or empty for every address)" : ")");
    return "";
}

/* A number option's value: NaN and the infinities are refused. */
const CLI::Validator kFinite(
    [](std::string &text) {
        char *end = nullptr;
        const double v = strtod(text.c_str(), &end);
        // A CLI11 validator accepts by returning an empty string. Joined to CLI::Range with &,
        // both must accept the value.
        return std::isfinite(v) ? std::string() : "not a finite number: " + text;
    },
    "FINITE");

/* The options of every data channel. */
void add_common(CLI::App *app, Common *c)
{
    // These options write straight into the caller's Common, so socket, serial and capture all
    // fill the one object main later passes to their run.
    app->add_flag("--hex", c->format.hex, "data as hex pairs");
    app->add_flag("--time", c->format.time, "an ISO 8601 local time before each line");
    app->add_flag("--json", c->format.json,
                  "one JSON object a line: time, channel, event, address, port, status, data");
    // Any --eol, even none, switches start_input to line mode. Without it, standard input goes out
    // byte for byte in the chunks it arrives in.
    app->add_option("--eol", c->eol,
                    "send standard input line by line, each line ending with lf, crlf, cr or none (default: "
                    "byte for byte as it comes)")
        ->check(CLI::IsMember({"lf", "crlf", "cr", "none"}));
    // --hex-in also selects line mode in start_input, with or without --eol.
    app->add_flag("--hex-in", c->hex_in, "standard input (line by line) and --send as hex pairs");
    app->add_option("--send", c->send, "send DATA instead of reading standard input")->type_name("DATA");
    app->add_option("--repeat", c->repeat, "send --send N times")->check(CLI::Range(1L, 100000000L));
    // The pause falls only between two sends: with --repeat 3 --interval 500 the feeder waits
    // twice, about a second in all.
    app->add_option("--interval", c->interval_ms, "MS between two sends of --send")->check(CLI::Range(0L, 86400000L));
    app->add_option("--count", c->count, "end after N data events")->check(CLI::Range(1L, 2000000000L));
    // The minimum is 1 ms. wait_for_end applies a timeout only when it is above zero, ending the
    // run once no event has come for that long.
    app->add_option("--timeout", c->timeout, "end after S seconds without an event")
        ->check(kFinite & CLI::Range(0.001, 1e7));
}

/* A client's: how long it still listens once its input is done. */
void add_linger(CLI::App *app, Common *c)
{
    // Zero is allowed: wait_for_end then ends as soon as the input is done. The value only counts
    // where the run sets lingers.
    app->add_option("--linger", c->linger_seconds,
                    "a client: end S quiet seconds after the input is done, or when the peer closes (default 1)")
        ->check(kFinite & CLI::Range(0.0, 1e7));
}

// These are the accepted BAUD texts, also fed to IsMember below, so std::stoi on the chosen one
// always yields a listed rate.
const char *const kBauds[] = {"110", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

} // namespace

int main(int argc, char **argv)
{
    run_begin(); /* before any thread starts */

    CLI::App app{"trafcat: a socket, a serial port, packet capture and shared memory from the command line.\n"
                 "Events go to standard output, one line each; diagnostics to standard error.\n"
                 "Exit codes: 0 done, 1 the channel could not be opened or failed, 2 bad usage."};
    app.footer("Capturing and sending raw frames needs root, or the capabilities on the program:\n"
               "  setcap cap_net_raw,cap_net_admin=eip $(command -v trafcat)");
    // Exactly one subcommand per run; the chain of parsed() tests below relies on it.
    app.require_subcommand(1);
    // One Common serves every subcommand, and only the parsed subcommand's options fill it.
    Common c;

    std::string role, proto, endpoint, cast = "unicast";
    CLI::App *sock = app.add_subcommand("socket", "a TCP, UDP or raw socket, server or client");
    sock->add_option("ROLE", role, "server or client")->required()->check(CLI::IsMember({"server", "client"}));
    sock->add_option("PROTO", proto, "tcp, udp or raw")->required()->check(CLI::IsMember({"tcp", "udp", "raw"}));
    sock->add_option("HOST:PORT", endpoint, "dotted IPv4 address (empty for a server: every address) and port")
        ->required();
    sock->add_option("--cast", cast, "unicast, multicast (HOST is the group) or broadcast")
        ->check(CLI::IsMember({"unicast", "multicast", "broadcast"}));
    sock->add_flag("--echo", c.echo, "send what arrives back to where it came from");
    add_common(sock, &c);
    add_linger(sock, &c);

    std::string port, parity = "none";
    std::string baud;
    // The defaults give 8 data bits, 1 stop bit and no parity.
    int bits = 8, stop = 1;
    CLI::App *serial = app.add_subcommand("serial", "a serial port");
    serial->add_option("PORT", port, "a COM name (COM6) or a device path of up to 15 characters (/dev/ttyUSB0)")
        ->required();
    serial->add_option("BAUD", baud, "110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200")
        ->required()
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(kBauds), std::end(kBauds))));
    serial->add_option("--bits", bits, "data bits, 5 to 8")->check(CLI::Range(5, 8));
    serial->add_option("--stop", stop, "stop bits, 1 or 2")->check(CLI::Range(1, 2));
    serial->add_option("--parity", parity, "none, odd, even, mark or space")
        ->check(CLI::IsMember({"none", "odd", "even", "mark", "space"}));
    serial->add_flag("--echo", c.echo, "send what arrives back");
    add_common(serial, &c);
    add_linger(serial, &c);

    ShmCommand s;
    std::string type = "byte", read_at, dump_file;
    std::vector<std::string> write_args;
    bool watch = false;
    CLI::App *shm = app.add_subcommand("shm", "a named shared-memory block: read, write, dump or watch it");
    // The key is limited to 0 through 2147483647, so it fits an int.
    shm->add_option("KEY", s.key, "the block's key, 0 or more")->required()->check(CLI::Range(0, 2147483647));
    shm->add_option("--count", s.count, "the block's size in elements (default 10240)")
        ->check(CLI::Range(1, 2147483647));
    shm->add_option("--type", type, "byte, bit, word or int")->check(CLI::IsMember({"byte", "bit", "word", "int"}));
    // --read takes INDEX or INDEX:COUNT as one string, which is split and checked after parsing.
    auto *read_opt =
        shm->add_option("--read", read_at, "print COUNT elements (default 1) from INDEX")->type_name("INDEX[:COUNT]");
    // --write needs exactly two values, kept in write_args as the index and then the value.
    auto *write_opt = shm->add_option("--write", write_args, "write VALUE at INDEX: text for byte, a number otherwise")
                          ->expected(2)
                          ->type_name("INDEX VALUE");
    auto *dump_opt = shm->add_option("--dump", dump_file, "write the whole block to FILE")->type_name("FILE");
    auto *watch_opt = shm->add_flag("--watch", watch, "print every change of the block as it happens (50 ms)");
    shm->add_flag("--hex", c.format.hex, "data as hex pairs");
    shm->add_flag("--time", c.format.time, "an ISO 8601 local time before each line");
    shm->add_flag("--json", c.format.json, "one JSON object a line");
    shm->add_option("--timeout", c.timeout, "--watch: end after S seconds without a change")
        ->check(kFinite & CLI::Range(0.001, 1e7));
    // Together these three lines make each pair of --read, --write, --dump and --watch exclusive,
    // so at most one of them is given.
    read_opt->excludes(write_opt)->excludes(dump_opt)->excludes(watch_opt);
    write_opt->excludes(dump_opt)->excludes(watch_opt);
    dump_opt->excludes(watch_opt);

    std::string mac, pcap, filter;
    CLI::App *capture =
        app.add_subcommand("capture", "live capture on the adapter with that MAC (root or cap_net_raw)");
    capture->add_option("MAC", mac, "the adapter's MAC, as trafcat adapters lists it (02:00:00:00:0A:01)")->required();
    capture
        ->add_option("--pcap", pcap,
                     "write every frame captured or sent to FILE in pcap format; - for standard "
                     "output (the rows then go to standard error)")
        ->type_name("FILE");
    capture->add_option("--filter", filter, "capture only the frames EXPR admits (libpcap's filter language)")
        ->type_name("EXPR");
    add_common(capture, &c);

    std::string method, url, data, mime_dir;
    CLI::App *http = app.add_subcommand("http", "one HTTP request; the answer as rows, JPEG parts saved as files");
    http->add_option("METHOD", method, "get or post")->required()->check(CLI::IsMember({"get", "post"}));
    http->add_option("URL", url, "http://HOST[:PORT]/PATH")->required();
    http->add_option("--data", data, "the body of a post")->type_name("TEXT");
    http->add_option("--mime-dir", mime_dir, "read the answer as a multipart stream and save its JPEG parts in DIR")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    http->add_flag("--hex", c.format.hex, "data as hex pairs");
    http->add_flag("--time", c.format.time, "an ISO 8601 local time before each line");
    http->add_flag("--json", c.format.json, "one JSON object a line");
    http->add_option("--count", c.count, "end after N data events")->check(CLI::Range(1L, 2000000000L));
    http->add_option("--timeout", c.timeout, "end after S seconds without an event")
        ->check(kFinite & CLI::Range(0.001, 1e7));

    // nic and adapters share one --json target, which is copied into the output format once one of
    // them is chosen.
    bool nic_json = false;
    CLI::App *nic = app.add_subcommand("nic", "the primary network interface: address, MAC, broadcast address");
    nic->add_flag("--json", nic_json, "as one JSON object");
    CLI::App *adapters = app.add_subcommand("adapters", "the MAC addresses of the capture adapters");
    adapters->add_flag("--json", nic_json, "as one JSON object");

    // --help leaves with the code app.exit returns. Any other parse error prints its message and
    // always exits 2, the usage code named in the help text.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }
    // Prints the subcommand's name and the reason to standard error, and yields 2 for the caller
    // to return.
    auto usage = [&](CLI::App *sub, const std::string &why) {
        fprintf(stderr, "trafcat %s: %s\nRun with --help for more information.\n", sub->get_name().c_str(),
                why.c_str());
        return 2;
    };
    std::string why;
    // --send is converted here so that bad hex becomes a usage error before any channel opens;
    // start_input relies on this check. get_subcommands() holds the one parsed subcommand.
    if (c.hex_in && !c.send.empty()) {
        std::string bytes;
        if (!input_bytes(c.send, false, c, &bytes, &why))
            return usage(*app.get_subcommands().begin(), "--send: " + why);
    }
    // An empty --send counts as none, so standard input is read instead.
    c.has_send = !c.send.empty();
    int rc = 0;
    if (sock->parsed()) {
        std::string host;
        int at_port = 0;
        // Only a server may leave HOST empty, which means every address.
        why = split_endpoint(endpoint, role == "server", &host, &at_port);
        if (!why.empty())
            return usage(sock, why);
        rc = run_socket(c, role, proto, host, at_port, cast);
    } else if (serial->parsed()) {
        // A longer path is refused, with a hint to point a COMn name at it through the
        // TRAFVIEW_COMn variable.
        if (port.size() > 15)
            return usage(serial, "the port " + port +
                                     " is longer than 15 characters: point COMn at it with "
                                     "TRAFVIEW_COMn=" +
                                     port);
        // Parity maps to 0 none, 1 odd, 2 even, 3 mark and 4 space. IsMember has already limited
        // it to those five, so space is the fall-through.
        const int parity_code = parity == "none"   ? 0
                                : parity == "odd"  ? 1
                                : parity == "even" ? 2
                                : parity == "mark" ? 3
                                                   : 4;
        // stoi cannot fail here, because baud is one of kBauds.
        rc = run_serial(c, port, std::stoi(baud), bits, stop, parity_code);
    } else if (shm->parsed()) {
        s.type = type == "bit" ? 'b' : type == "word" ? 'w' : type == "int" ? 'N' : 'B';
        if (!read_at.empty()) {
            s.what = ShmCommand::READ;
            const size_t colon = read_at.find(':');
            const std::string index = read_at.substr(0, colon);
            const std::string n = colon == std::string::npos ? "1" : read_at.substr(colon + 1);
            // Each number has at most ten digits, so stoll cannot overflow before the int bound is
            // checked, and COUNT defaults to 1 when there is no colon. "5" gives index 5 and count
            // 1, "5:20" gives index 5 and count 20, and "5:" and "5:0" are refused.
            if (index.empty() || index.size() > 10 || index.find_first_not_of("0123456789") != std::string::npos ||
                std::stoll(index) > 2147483647 || n.empty() || n.size() > 10 ||
                n.find_first_not_of("0123456789") != std::string::npos || std::stoll(n) < 1 ||
                std::stoll(n) > 2147483647)
                return usage(shm, "--read: INDEX[:COUNT] expected, numbers, COUNT 1 or more: " + read_at);
            s.index = static_cast<int>(std::stoll(index));
            s.elements = static_cast<int>(std::stoll(n));
        } else if (!write_args.empty()) {
            s.what = ShmCommand::WRITE;
            const std::string &index = write_args[0];
            if (index.empty() || index.size() > 10 || index.find_first_not_of("0123456789") != std::string::npos ||
                std::stoll(index) > 2147483647)
                return usage(shm, "--write: invalid index " + index);
            s.index = static_cast<int>(std::stoll(index));
            s.value = write_args[1];
            std::string bytes;
            // A byte write takes the text as it is and only needs it non-empty. Other types are
            // converted now, so a bad number becomes a usage error; the converted bytes are not
            // kept.
            if (s.type == 'B' && s.value.empty())
                return usage(shm, "--write: no data");
            if (s.type != 'B' && !shm_element_bytes(s.type, s.value, &bytes, &why))
                return usage(shm, "--write: " + why);
        } else if (!dump_file.empty()) {
            s.what = ShmCommand::DUMP;
            s.dump_file = dump_file;
        } else if (watch) {
            s.what = ShmCommand::WATCH;
        } else {
            // The four actions exclude one another, so this branch is reached only when none of
            // them was given.
            return usage(shm, "one of --read, --write, --dump or --watch is needed");
        }
        rc = run_shm(c, s);
    } else if (capture->parsed()) {
        // A valid MAC is six hex pairs with colons at positions 2, 5, 8, 11 and 14 (i % 3 == 2),
        // in any case: 02:00:00:00:0a:01 passes and is then uppercased.
        bool ok = mac.size() == 17;
        for (size_t i = 0; ok && i < 17; i++)
            ok = i % 3 == 2 ? mac[i] == ':' : isxdigit(static_cast<unsigned char>(mac[i])) != 0;
        if (!ok)
            return usage(capture, "invalid MAC " + mac + " (six hex pairs with colons: 02:00:00:00:0A:01)");
        for (char &ch : mac)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch))); /* as the adapter list writes it */
        // With --pcap -, run_capture sends the rows, JSON included, to standard error, because
        // standard output carries the pcap data.
        if (c.format.json && pcap == "-")
            fprintf(stderr, "trafcat: the JSON lines go to standard error beside the pcap stream\n");
        rc = run_capture(c, mac, pcap, filter);
    } else if (http->parsed()) {
        if (url.compare(0, 7, "http://") != 0 || url.size() <= 7 || url.size() >= 260 ||
            url.find(' ') != std::string::npos)
            return usage(http, "invalid URL " + url + " (http://HOST[:PORT]/PATH, under 260 characters)");
        // host_end is the first ':' or '/' after the scheme, and only a colon means a port
        // follows.
        const size_t host_end = url.find_first_of(":/", 7);
        if (host_end != std::string::npos && url[host_end] == ':') {
            const std::string port_text = url.substr(host_end + 1, url.find('/', host_end) - host_end - 1);
            if (port_text.empty() || port_text.size() > 5 ||
                port_text.find_first_not_of("0123456789") != std::string::npos || std::stoi(port_text) < 1 ||
                std::stoi(port_text) > 65535)
                return usage(http, "invalid port " + port_text + " in " + url + " (1 to 65535)");
        }
        // A get sends no body, so --data with it is refused rather than dropped.
        if (method == "get" && !data.empty())
            return usage(http, "--data goes with post");
        rc = run_http(c, method, url, data, mime_dir);
    } else if (nic->parsed() || adapters->parsed()) {
        // These two take only the output format, so the shared --json flag is moved into it here.
        c.format.json = nic_json;
        rc = nic->parsed() ? run_nic(c.format) : run_adapters(c.format);
        // _exit below skips stdio's flush, so their buffered output must be flushed here, and a
        // write error turns into exit code 1.
        if (fflush(stdout) != 0) { /* these two print directly */
            fprintf(stderr, "trafcat: cannot write the output: %s\n", strerror(errno));
            rc = 1;
        }
    }
    // A nonzero code from the run is kept; only a run that returned 0 takes its code from
    // run_exit_code().
    if (rc == 0)
        rc = run_exit_code();
    /* The channels' lines went out through their own writer, which may still
     * be blocked in a write that will never finish: standard output is left
     * alone. The input's thread may still wait on standard input. */
    _exit(rc);
}
