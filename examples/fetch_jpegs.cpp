/* fetch_jpegs URL COUNT [FOLDER]: reads a multipart stream of JPEG images
 * over HTTP (a camera's motion-JPEG URL, for example) and saves the first
 * COUNT images as FOLDER/image-1.jpg, image-2.jpg, ... (FOLDER defaults to
 * the current folder). Ends after COUNT images, when the connection ends,
 * or after 30 seconds without a new image. */
#include "facade.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

struct Fetch {
    cMime mime;
    std::vector<char> body = std::vector<char>(cMime::BODY_SIZE);
    std::string folder;
    int wanted = 0;
    std::mutex lock;
    std::condition_variable changed;
    int saved = 0;
    bool connected = false;
    bool ended = false;
};

/* Runs on the connection's receiver thread for every chunk that arrives. */
int on_recv(char *data, int length, void *user)
{
    Fetch *f = static_cast<Fetch *>(user);
    const int n = f->mime.GetContents(data, length, f->body.data());
    std::lock_guard<std::mutex> hold(f->lock);
    if (n <= 0 || f->saved >= f->wanted)
        return 0;
    const std::string name = f->folder + "/image-" + std::to_string(f->saved + 1) + ".jpg";
    FILE *out = fopen(name.c_str(), "wb");
    if (out == nullptr || fwrite(f->body.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
        fprintf(stderr, "fetch_jpegs: cannot write %s\n", name.c_str());
        f->ended = true;
    } else {
        printf("%s %d bytes\n", name.c_str(), n);
        f->saved++;
    }
    if (out != nullptr)
        fclose(out);
    f->changed.notify_all();
    return 0;
}

/* Connection changes: connected, connecting, anything else ends the
 * stream. */
int on_status(char *, int, int status, void *user)
{
    Fetch *f = static_cast<Fetch *>(user);
    std::lock_guard<std::mutex> hold(f->lock);
    if (status == XSP_CONNECTED)
        f->connected = true;
    else if (status != XSP_CONNECTING)
        f->ended = true;
    f->changed.notify_all();
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3 || atoi(argv[2]) <= 0) {
        fprintf(stderr, "usage: fetch_jpegs URL COUNT [FOLDER]\n");
        return 2;
    }
    Fetch f;
    f.wanted = atoi(argv[2]);
    f.folder = argc > 3 ? argv[3] : ".";
    cHttp http;
    if (http.Create() != 0 || f.mime.Create() != 0) {
        fprintf(stderr, "fetch_jpegs: the framework's libraries were not found\n");
        http.Destroy();
        return 1;
    }
    http.SetRecvCallback(on_recv, &f);
    http.SetConnStatusCallback(on_status, &f);
    if (http.Open(argv[1], 0) < 0) {
        fprintf(stderr, "fetch_jpegs: cannot connect to %s\n", argv[1]);
        http.Destroy();
        f.mime.Destroy();
        return 1;
    }
    std::unique_lock<std::mutex> hold(f.lock);
    /* the connection is made in the background: ask once it stands */
    f.changed.wait_for(hold, std::chrono::seconds(30), [&] { return f.connected || f.ended; });
    if (f.connected) {
        hold.unlock();
        http.Req(argv[1]);
        hold.lock();
        for (int seen = -1; f.saved < f.wanted && !f.ended && seen != f.saved;) {
            seen = f.saved;
            f.changed.wait_for(hold, std::chrono::seconds(30), [&] { return f.saved != seen || f.ended; });
        }
    } else {
        fprintf(stderr, "fetch_jpegs: cannot connect to %s\n", argv[1]);
    }
    hold.unlock();
    http.Close();
    http.Destroy();
    f.mime.Destroy();
    return f.saved == f.wanted ? 0 : 1;
}
