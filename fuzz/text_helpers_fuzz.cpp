/* utilbox's text helpers on any text: INI values (the file's text, section,
 * key, strip and delimiter characters all from the input), index look-ups,
 * case changes, cutting, and the file-name helpers. */
#include "fuzz_input.h"
#include "utilbox.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const std::string section = in.piece(), key = in.piece();
    const char strip = static_cast<char>(in.byte()), delim = static_cast<char>(in.byte());
    const std::string text = in.rest();

    static const std::string path = "/tmp/text_helpers_fuzz." + std::to_string(getpid()) + ".ini";
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    std::vector<char> out(text.size() + 1024, '\0');
    get_ini_value(path.c_str(), section.c_str(), key.c_str(), strip, delim, out.data());

    std::string t = text.c_str(); /* up to the first zero byte, as a C text */
    get_lastindex(t.c_str(), delim);
    get_firstindex(t.c_str(), strip);
    std::vector<char> work(t.begin(), t.end());
    work.push_back('\0');
    str_to_uppercase(work.data());
    str_to_lowercase(work.data());
    truncate_str(work.data(), static_cast<int>(static_cast<unsigned char>(strip)) - 128);
    std::vector<char> name(t.size() + 1, '\0');
    get_filename(t.c_str(), name.data());
    get_fileext(t.c_str(), name.data());
    get_filename_only(t.c_str(), name.data());
    return 0;
}
