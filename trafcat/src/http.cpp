/* trafcat http get|post URL: one request through cHttp; what the server
 * answers comes as "OnRecv" rows. With --mime-dir the answer is read as a
 * multipart stream and each JPEG part is saved there as partN.jpg. The run
 * ends when the server closes the connection (or with --count, --timeout,
 * SIGINT, SIGTERM). */
#include "stop.h"
#include "trafcat.h"

#include "facade.h"

#include <stdio.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

struct HttpRun {
    cHttp http;
    cMime mime;
    Output *out = nullptr;
    std::string mime_dir;
    std::vector<char> body;
    int parts = 0;   /* receiver thread only */
    std::mutex lock; /* guards connected */
    std::condition_variable changed;
    int connected = 0; /* 1 up, -1 ended */
};

int on_recv(char *data, int length, void *user)
{
    HttpRun *r = static_cast<HttpRun *>(user);
    Event e{"http", "OnRecv"};
    e.data = data;
    e.length = length;
    r->out->event(e);
    if (r->mime_dir.empty())
        return 0;
    const int n = r->mime.GetContents(data, length, r->body.data());
    if (n <= 0)
        return 0;
    const std::string name = r->mime_dir + "/part" + std::to_string(++r->parts) + ".jpg";
    FILE *f = fopen(name.c_str(), "wb");
    const bool written = f != nullptr && fwrite(r->body.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    if (f == nullptr || fclose(f) != 0 || !written) {
        fprintf(stderr, "trafcat: cannot write %s\n", name.c_str());
        return 0;
    }
    Event saved{"http", "OnPart"};
    saved.text = name + " " + std::to_string(n) + " bytes";
    r->out->event(saved);
    return 0;
}

int on_status(char *ip, int port, int status, void *user)
{
    HttpRun *r = static_cast<HttpRun *>(user);
    r->out->event(Event::status_of("http", ip, port, status));
    std::lock_guard<std::mutex> hold(r->lock);
    if (status == XSP_CONNECTED)
        r->connected = 1;
    else if (status != XSP_CONNECTING)
        r->connected = -1;
    r->changed.notify_all();
    if (r->connected < 0)
        run_stop(); /* the answer is complete when the server closes */
    return 0;
}

} // namespace

int run_http(const Common &c, const std::string &method, const std::string &url, const std::string &data,
             const std::string &mime_dir)
{
    static Output out(stdout, c.format, c.count); /* lives until the process ends (see run_socket) */
    static HttpRun r;
    r.out = &out;
    r.mime_dir = mime_dir;
    if (r.http.Create() != 0 || (!mime_dir.empty() && r.mime.Create() != 0)) {
        fprintf(stderr, "trafcat: the HTTP component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    if (!mime_dir.empty())
        r.body.resize(cMime::BODY_SIZE);
    r.http.SetRecvCallback(on_recv, &r);
    r.http.SetConnStatusCallback(on_status, &r);
    std::string text = url;
    if (r.http.Open(&text[0], 0) < 0) {
        fprintf(stderr, "trafcat: cannot connect to %s\n", url.c_str());
        r.http.Destroy();
        return 1;
    }
    bool up = false;
    for (int waited = 0; waited < 300 && !run_stopped(); waited++) { /* 30 s, or the user's stop */
        std::unique_lock<std::mutex> hold(r.lock);
        if (r.changed.wait_for(hold, std::chrono::milliseconds(100), [] { return r.connected != 0; })) {
            up = r.connected > 0;
            break;
        }
    }
    if (!up && run_signalled()) {
        r.http.Close();
        r.http.Destroy();
        out.drain();
        return 0;
    }
    if (!up) {
        fprintf(stderr, "trafcat: cannot connect to %s\n", url.c_str());
        r.http.Close();
        r.http.Destroy();
        return 1;
    }
    int rc = 0;
    if (method == "get") {
        rc = r.http.Req(&text[0]);
    } else {
        char host[260] = "", path[260] = "";
        r.http.GetURL(&text[0], host, path);
        std::string request = std::string("/") + path, body = data;
        rc = r.http.Req(const_cast<char *>("POST"), &request[0], &body[0]);
    }
    if (rc < 0) {
        fprintf(stderr, "trafcat: the request was not sent\n");
    } else {
        wait_for_end(c, &out);
    }
    r.http.Close();
    r.http.Destroy();
    if (!mime_dir.empty())
        r.mime.Destroy();
    out.drain();
    return rc < 0 ? 1 : 0;
}
