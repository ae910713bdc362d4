/*
 * Covers the helpers between the program and the desktop: recognising and resolving addresses,
 * opening links, shortcuts, system sounds, global memory and taskbar adjustments. The address
 * tests are pure text tables. The link tests create files in a test folder, and TLaunchRecorder
 * notes what would be started, so the checks compare command lines. Link services and option flags
 * are global, so a test that sets them puts them back itself.
 */
#include "foundation/shell_helpers.h"

#include <sys/stat.h>

#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/kernel/global_memory.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "tests/platform/shell/shell_test_support.h"

namespace vlx::test {
namespace {

TEST(InternetAddresses, Recognition) {
    const struct {
        std::u16string Text;
        bool Address;
    } cases[] = {
            {u"example.org", true},
            {u"example.xyz", false},
            {u"www.example.xyz", true},
            {u"someone@example.xyz", true},
            {u"notes.txt", false},
            {u"end.The", false},
            {u"3.14", false},
            {u"http://x.yz", true},
            {u"FTP://files.example.xyz", true},
            {u"EXAMPLE.COM", true},
            {u"Example.Com", false},
            {u"file:///home/x.exe", true},
            {u"file://host.example.com/x", true},
            {u"", false},
            {u"org", false},
            {u"a.b", false},
            {u"mail@host", false},
            {u"bbc.co.uk", true},
    };
    // A file address counts as an internet address; OpenHyperlink treats it as
    // a file all the same.
    for (const auto& c : cases) EXPECT_EQ(IsInternetAddress(c.Text), c.Address) << Utf16ToUtf8(c.Text);

    EXPECT_TRUE(HasKnownTopLevelDomain(u"x.com"));
    EXPECT_TRUE(HasKnownTopLevelDomain(u"x.COM"));
    EXPECT_FALSE(HasKnownTopLevelDomain(u"x.Com"));
    EXPECT_FALSE(HasKnownTopLevelDomain(u"x.14"));
    // The text has to end with the domain, so a page after it hides the match.
    EXPECT_FALSE(HasKnownTopLevelDomain(u"x.com/page"));
    EXPECT_FALSE(HasKnownTopLevelDomain(u"C:\\x.com\\y"));
    // A digit after the dot is enough here, while a single letter is not.
    EXPECT_TRUE(HasDomainPart(u"a.1"));
    EXPECT_FALSE(HasDomainPart(u"a."));
    EXPECT_FALSE(HasDomainPart(u"a.b"));
    EXPECT_TRUE(HasURLScheme(u"WWW.x"));
    EXPECT_FALSE(HasURLScheme(u"httpx://a"));
}

TEST(InternetAddresses, Schemes) {
    EXPECT_EQ(AddDefaultScheme(u"example.org"), u"http://example.org");
    EXPECT_EQ(AddDefaultScheme(u"HTTPS://example.org"), u"HTTPS://example.org");
    EXPECT_EQ(AddDefaultScheme(u"mailto:a@b.org"), u"mailto:a@b.org");
    EXPECT_EQ(AddDefaultScheme(u"www.example.org"), u"http://www.example.org");
    std::u16string text = u"FILE:///x/y";
    // Works in place and removes seven characters, so the third slash stays as the root of the
    // path.
    StripFileScheme(text);
    EXPECT_EQ(text, u"/x/y");
    // Blanks and the UTF-8 bytes of other characters are escaped, but "%" is not, so text that is
    // already escaped is not escaped twice.
    EXPECT_EQ(PercentEncodeForFile(u"a b\u00e9%"), "a%20b%C3%A9%");
}

// One components object is reused for all the calls, so ParseURL has to reset what the call before
// left: after the scheme "c", the last address must give an empty one.
TEST(InternetAddresses, ParseURL) {
    TURLComponents c;
    ParseURL(u"  HTTP://www.example.com/a/b;p=1?q=2#frag  ", c);
    EXPECT_EQ(c.Scheme, "http");
    EXPECT_EQ(c.Host, u"www.example.com");
    // The leading slash is not part of Path; AbsolutePath records it instead.
    EXPECT_EQ(c.Path, u"a/b");
    EXPECT_EQ(c.Params, u"p=1");
    EXPECT_EQ(c.Query, u"q=2");
    EXPECT_EQ(c.Fragment, u"frag");
    EXPECT_EQ(c.AbsolutePath, 1);
    EXPECT_EQ(c.IsFile, 0);

    ParseURL(u"file:///C\\dir\\f.txt", c);
    EXPECT_EQ(c.Scheme, "file");
    EXPECT_EQ(c.IsFile, 1);
    EXPECT_EQ(c.Host, u"C");
    // In a file address backslashes become slashes, and the first part after the slashes, here
    // "C", is taken as the host.
    EXPECT_EQ(c.Path, u"dir/f.txt");

    ParseURL(u"//host/x", c);
    EXPECT_EQ(c.Scheme, "http");
    EXPECT_EQ(c.Host, u"host");
    ParseURL(u"c:\\dir\\f.txt", c);
    // A drive letter reads as a scheme, and its backslashes stay because the scheme is not "file".
    EXPECT_EQ(c.Scheme, "c");
    EXPECT_EQ(c.Path, u"\\dir\\f.txt");
    ParseURL(u"page.htm#top", c);
    EXPECT_EQ(c.Scheme, "");
    EXPECT_EQ(c.Path, u"page.htm");
    EXPECT_EQ(c.AbsolutePath, 0);
}

// The base loses what follows its last slash before the relative part is added: /a/b/c with ../d
// becomes /a/b/../d, then /a/d. Extra ".." parts stop at the root. A lone fragment keeps the
// base's whole path, parameters and query, and an empty relative address gives the base back.
TEST(InternetAddresses, ResolveURL) {
    const struct {
        std::u16string Base, Relative, Result;
    } cases[] = {
            {u"http://h/a/b/c", u"../d", u"http://h/a/d"},
            {u"http://h/a/b/c", u"d", u"http://h/a/b/d"},
            {u"http://h/a/b/c", u"./d/./e", u"http://h/a/b/d/e"},
            {u"http://h/a/b/c", u"/x/y", u"http://h/x/y"},
            {u"http://h/a/b/c", u"//other/z", u"//other/z"},  // it has a scheme: kept as it is
            {u"http://h/a/b/c", u"https://else/q", u"https://else/q"},
            {u"http://h/a/b/c;p?q", u"#f", u"http://h/a/b/c;p?q#f"},
            {u"http://h/a/b/c", u"../../../../x", u"http://h/x"},
            {u"http://h/a/", u"..", u"http://h/"},
            {u"http://h/a/b", u".", u"http://h/a/"},
            {u"", u"rel/x", u"rel/x"},
            {u"http://h/a", u"", u"http://h/a"},
    };
    for (const auto& c : cases) {
        TURLComponents components;
        std::u16string result;
        ResolveURL(c.Base, c.Relative, components, result);
        EXPECT_EQ(result, c.Result) << Utf16ToUtf8(c.Base) << " + " << Utf16ToUtf8(c.Relative);
    }
}

class THyperlinkTest : public TKernelFolderTest {
protected:
    // Resolves symbolic links in the folder, as the launched path has them resolved; a temporary
    // folder may itself lie behind one.
    std::string Canonical(std::string_view name) const {
        return std::filesystem::canonical(Root).string() + "/" + std::string(name);
    }
};

// Blanks around the text are dropped, a blank inside an address becomes %20, and an e-mail address
// gets "mailto:". Among files, the sound and the web page open directly, while the script has to
// be confirmed first. Writing it as a file address, in capitals, with localhost or with an escaped
// dot (%2E) must not get round that question.
TEST_F(THyperlinkTest, LinksOpenThroughTheDesktopOrAskFirst) {
    Put("song.mp3", "");
    Put("tool.sh", "#!/bin/sh\n");
    Put("page.htm", "");
    const struct {
        std::u16string Text;
        std::vector<std::string> Launched;  // empty: nothing started
    } cases[] = {
            {u" example.org ", {"xdg-open", "http://example.org"}},
            {u"www.example.xyz/a b", {"xdg-open", "http://www.example.xyz/a%20b"}},
            {u"someone@example.org", {"xdg-open", "mailto:someone@example.org"}},
            {u"mailto:someone@example.org", {"xdg-open", "mailto:someone@example.org"}},
            {Path("song.mp3"), {"xdg-open", Canonical("song.mp3")}},
            {Path("page.htm"), {"xdg-open", Canonical("page.htm")}},
            // Any other file asks first; nobody answers Yes here.
            {Path("tool.sh"), {}},
            // A file address is a file: it asks as well, however it is written.
            {U16("file://" + Root.string() + "/tool.sh"), {}},
            {U16("FILE://localhost" + Root.string() + "/tool%2Esh"), {}},
            {u"file://host.example.com/share/tool.exe", {}},
            {U16("file://" + Root.string() + "/song.mp3"), {"xdg-open", Canonical("song.mp3")}},
            {Path("missing.mp3"), {}},
    };
    for (const auto& c : cases) {
        // Created anew for each row, so the calls counted belong to that link alone.
        TLaunchRecorder launches;
        const bool opened = OpenHyperlink(c.Text);
        EXPECT_EQ(opened, !c.Launched.empty()) << Utf16ToUtf8(c.Text);
        if (c.Launched.empty()) {
            EXPECT_TRUE(launches.Calls.empty()) << Utf16ToUtf8(c.Text);
        } else {
            // ASSERT, because the next line reads the first call.
            ASSERT_EQ(launches.Calls.size(), 1u) << Utf16ToUtf8(c.Text);
            EXPECT_EQ(launches.Calls[0], c.Launched);
        }
    }
}

TEST_F(THyperlinkTest, DocumentsOpenInTheProgramWhenAsked) {
    Put("letter.rtf", "");
    TLaunchRecorder launches;
    std::u16string opened;
    // The handler refers to a local variable, so it is taken out again before the test ends.
    LinkServices().OpenInProgram = [&](std::u16string_view name) { opened = name; };
    LoadSaveOptions.Flags |= kLoadSaveOpenLinkedInProgram;
    EXPECT_TRUE(OpenHyperlink(Path("letter.rtf")));
    LoadSaveOptions.Flags &= ~kLoadSaveOpenLinkedInProgram;
    LinkServices().OpenInProgram = nullptr;
    EXPECT_TRUE(launches.Calls.empty());
    EXPECT_EQ(opened, Path("letter.rtf"));
}

TEST_F(THyperlinkTest, AnOpenDocumentComesToTheFrontInstead) {
    Put("letter.rtf", "");
    TLaunchRecorder launches;
    std::u16string activated;
    // Returning true says that the document was already open and is now in front, so nothing else
    // is started.
    LinkServices().ActivateOpenDocument = [&](std::u16string_view name) {
        activated = name;
        return true;
    };
    EXPECT_TRUE(OpenHyperlink(Path("letter.rtf")));
    LinkServices().ActivateOpenDocument = nullptr;
    EXPECT_TRUE(launches.Calls.empty());
    EXPECT_EQ(activated, Path("letter.rtf"));
}

// Just the question kind, 0x20, has a second choice: without its own sound it plays 0x30 if
// "Exclamation" has one. The others give nothing when their name has no sound, so 0x40 does not
// borrow "Question". Kind 0 is played even with no named sound available.
TEST(SystemSounds, QuestionsFallBackToTheWarning) {
    const struct {
        uint32_t Kind;
        std::string Available;  // the names with a sound
        std::optional<uint32_t> Played;
    } cases[] = {
            {0x20, "Question", 0x20},    {0x20, "Exclamation", 0x30},      {0x20, "", std::nullopt},
            {0x40, "Asterisk", 0x40},    {0x40, "Question", std::nullopt}, {0x10, "Hand", 0x10},
            {0x30, "Exclamation", 0x30}, {0x30, "Hand", std::nullopt},     {0, "", 0u},
    };
    for (const auto& c : cases) {
        const auto has = [&](const char* name) { return c.Available == name; };
        EXPECT_EQ(SystemSoundFor(c.Kind, has), c.Played) << c.Kind << " " << c.Available;
    }
    PlaySystemSound(0x20);  // no sound output here; it must simply return
}

TEST_F(THyperlinkTest, Shortcuts) {
    EXPECT_TRUE(IsShortcutFile(u"/a/b.desktop"));
    EXPECT_TRUE(IsShortcutFile(u"/a/b.DESKTOP"));
    EXPECT_FALSE(IsShortcutFile(u"/a/b.lnk"));
    // A name made of the ending alone is not a shortcut.
    EXPECT_FALSE(IsShortcutFile(u".desktop"));

    Put("program", "");
    std::filesystem::permissions(Root / "program", std::filesystem::perms::owner_all);
    ASSERT_TRUE(CreateShortcut(Path("fav.desktop"), Path("program"), u"%Letters/a.rtf", u"", u"Favourite"));
    // When the shortcut carries a document as its argument, it resolves to that document and not
    // to the program. The leading "%" stands for the system folder.
    EXPECT_EQ(ResolveShortcut(Path("fav.desktop")), SystemFolderFile(u"Letters/a.rtf"));
    ASSERT_TRUE(CreateShortcut(Path("doc.desktop"), Path("report.rtf"), u"", u"", u""));
    // With no argument the target itself comes back, even though report.rtf was not created.
    EXPECT_EQ(ResolveShortcut(Path("doc.desktop")), Path("report.rtf"));
    // A shortcut that cannot be read resolves to its own path.
    EXPECT_EQ(ResolveShortcut(Path("missing.desktop")), Path("missing.desktop"));

    std::u16string url;
    // The first argument names a file and the second holds its contents; one of them is left
    // empty. An empty URL line is passed over and the next one is used.
    EXPECT_TRUE(ReadInternetShortcut({}, "[InternetShortcut]\r\nURL=\r\nURL=http://example.org/\r\n", url));
    EXPECT_EQ(url, u"http://example.org/");
    Put("site.url", "[InternetShortcut]\nIDList=\nURL=https://x.example/\n");
    EXPECT_TRUE(ReadInternetShortcut(Path("site.url"), {}, url));
    EXPECT_EQ(url, u"https://x.example/");
    EXPECT_FALSE(ReadInternetShortcut(Path("missing.url"), {}, url));
    EXPECT_FALSE(ReadInternetShortcut({}, "no address", url));
}

TEST(ShellHelpers, GlobalMemoryAndSmallHelpers) {
    const char data[] = "clip";
    // sizeof includes the final NUL, so the block holds 5 bytes and can be read as a C string
    // later.
    const HGLOBAL block = CopyToGlobalMemory(data, sizeof data);
    ASSERT_NE(block, nullptr);
    const HGLOBAL copy = DuplicateGlobalMemory(block);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GlobalSize(copy), sizeof data);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "clip");
    GlobalUnlock(copy);
    // The copy is a block of its own, so both handles have to be freed.
    GlobalFree(block);
    GlobalFree(copy);
    EXPECT_EQ(DuplicateGlobalMemory(nullptr), nullptr);

    int32_t values[3] = {1, 2, 3};
    // The second argument counts elements, not bytes: the third value stays 3.
    FillUndefined(values, 2);
    EXPECT_EQ(values[0], INT32_MIN);
    EXPECT_EQ(values[1], INT32_MIN);
    EXPECT_EQ(values[2], 3);

    // One pixel is given up on the taskbar's side. Edges 0 and 1 move the left or top side, so x
    // or y grows as the size shrinks; edges 2 and 3 just shrink the width or height. With -1
    // nothing changes.
    const struct {
        int32_t Edge, X, Y, Width, Height;
    } cases[] = {{0, 1, 0, 99, 50}, {1, 0, 1, 100, 49}, {2, 0, 0, 99, 50}, {3, 0, 0, 100, 49}, {-1, 0, 0, 100, 50}};
    for (const auto& c : cases) {
        int32_t x = 0, y = 0, w = 100, h = 50;
        AdjustForTaskbarEdge(c.Edge, x, y, w, h);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
    }
    int32_t x = 0, y = 0, w = 100, h = 50;
    // With no hidden taskbar here the rectangle keeps its width.
    AdjustForAutoHideTaskbar(x, y, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(ThemedPaddedBorder(), 0);
}

}  // namespace
}  // namespace vlx::test
