/* The example program, started by path from another folder: its grab shows
 * the controls with their text and a green lamp. */
#include "child_process.h"
#include "ui_support.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

using Hostdemo = UiTest;

TEST_F(Hostdemo, StartsFromAnyFolderAndGrabsItsWindow)
{
    std::string png = "/tmp/hostdemo-" + std::to_string(getpid()) + ".png";
    std::string cmd = std::string("cd / && ") + HOSTDEMO + " --grab " + png;
    ASSERT_EQ(system(cmd.c_str()), 0);
    QImage img(QString::fromStdString(png));
    unlink(png.c_str());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(420, 250));
    EXPECT_EQ(img.pixel(390 + 8, 12 + 8) & 0xFFFFFF, 0x00FF00u); /* the lamp's face */
    /* the edit box holds dark text pixels: glyphs rendered, not empty boxes */
    int dark = 0;
    for (int y = 12; y < 30; y++)
        for (int x = 105; x < 215; x++)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 30);
}

TEST_F(Hostdemo, RefusesUnknownArguments)
{
    std::string cmd = std::string(HOSTDEMO) + " --bogus 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(system(cmd.c_str())), 2);
}

/* Started from a folder without lampkit, the host says what is missing and
 * releases the libraries it did load before it gives up (the loader reports
 * each unmapped library with LD_DEBUG=files). */
TEST_F(Hostdemo, AMissingLibraryIsNamedAndTheOthersAreReleased)
{
    char tmpl[] = "/tmp/tvhost-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, out = std::string(HOSTDEMO).substr(0, std::string(HOSTDEMO).rfind('/'));
    struct Cleanup {
        std::string dir;
        ~Cleanup() { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    } cleanup{dir};
    std::string copy = "cp";
    for (const char *f :
         {"hostdemo", "libhostrig.so", "libutilbox.so", "libpanelkit.so", "libplatform.so", "libplatform_ui.so"})
        copy += " '" + out + "/" + f + "'";
    ASSERT_EQ(system((copy + " '" + dir + "'").c_str()), 0);
    ChildProcess demo("cd '" + dir + "' && LD_DEBUG=files exec ./hostdemo 2>&1");
    const std::string said = demo.rest();
    EXPECT_EQ(demo.finish(), 1);
    EXPECT_NE(said.find("hostrig: cannot load " + dir + "\\lampkit.dll"), std::string::npos) << said;
    for (const char *lib : {"libutilbox.so", "libpanelkit.so"})
        EXPECT_NE(said.find(dir + "/" + lib + " [0];  destroying link map"), std::string::npos)
            << lib << " stays loaded";
}

} // namespace
