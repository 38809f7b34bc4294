/*
 * Exercises a file of text lines on a real disk: writing lines, opening with a denial to others,
 * creating, removing and copying. Each test works in a fresh temporary directory and compares the
 * bytes on disk with what the calls should have left there. A file must exist before it is opened,
 * and creating it leaves it closed, so writing takes the order create, open, add, close. Failures
 * come back as false with a message, and the tests look for a telling part of that message.
 */
#include "platform/line_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using Access = tavro::platform::LineFile::Access;

// Gives each test a directory of its own, so files left by one test cannot affect another.
class LineFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tavro-linefile-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, which is why it gets the
        // string's own writable buffer. The ASSERT keeps the test body from running without a
        // directory.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string content(const std::string& file)
    {
        // Binary mode keeps CR LF as two bytes, so the line ends themselves are compared.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& file, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the test opens it.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path dir;
};

TEST_F(LineFileTest, LinesAreWrittenWithCrLfWithoutTrailingBlanks)
{
    tavro::platform::LineFile f;
    f.name = path("LIBRANZA.wsy");
    ASSERT_TRUE(f.create()) << f.errorText();
    EXPECT_FALSE(f.isOpen());
    ASSERT_TRUE(f.open(Access::ReadWriteDenyWrite)) << f.errorText();
    EXPECT_EQ(f.bytes(), 0);

    // 255 characters is the longest line kept whole; the cases below go one past it.
    const std::string longest(255, 'x');
    ASSERT_TRUE(f.add("#REPORT,AT(354,1604,7781,8875)   "));
    ASSERT_TRUE(f.add(" LIBRANZA001.wmf"));
    ASSERT_TRUE(f.add(""));
    ASSERT_TRUE(f.add("    "));
    ASSERT_TRUE(f.add("añadió"));
    ASSERT_TRUE(f.add(longest));
    ASSERT_TRUE(f.add(longest + "y")); // one character over: cut
    // The input has 257 characters. The cut at 255 leaves 254 letters and one blank, and dropping
    // that blank gives 254, so the blanks must be trimmed after the cut.
    ASSERT_TRUE(f.add(std::string(254, 'z') + "  q")); // the cut leaves blanks: dropped too
    const std::string wide(300, '\xe9'); // stray bytes of another code page, one each
    std::string accents;
    // Each é takes two bytes in UTF-8, so the 255 characters that are kept fill 510 bytes.
    for (int i = 0; i < 300; ++i)
        accents += "é";
    ASSERT_TRUE(f.add(accents)); // cut by characters, not by bytes
    ASSERT_TRUE(f.add(wide));
    const std::string expected = "#REPORT,AT(354,1604,7781,8875)\r\n LIBRANZA001.wmf\r\n\r\n\r\n"
                                 "añadió\r\n"
        + longest + "\r\n" + longest + "\r\n" + std::string(254, 'z') + "\r\n"
        + accents.substr(0, 510) + "\r\n" + wide.substr(0, 255) + "\r\n";
    // The size already counts all added lines while the file is still open.
    EXPECT_EQ(f.bytes(), static_cast<int64_t>(expected.size()));
    f.close();
    // -1 marks a closed file, apart from 0 for an open but empty one.
    EXPECT_EQ(f.bytes(), -1);
    EXPECT_EQ(content(f.name), expected);
}

TEST_F(LineFileTest, OpenNeedsAnExistingFile)
{
    tavro::platform::LineFile f;
    f.name = path("missing.wmf");
    // Neither access creates the file, not even the one that can write.
    for (Access access : { Access::ReadOnlyDenyAll, Access::ReadWriteDenyWrite }) {
        EXPECT_FALSE(f.open(access));
        EXPECT_FALSE(f.isOpen());
        EXPECT_NE(f.errorText().find("missing.wmf"), std::string::npos) << f.errorText();
        EXPECT_NE(f.errorText().find("No such file"), std::string::npos) << f.errorText();
    }
    EXPECT_FALSE(fs::exists(f.name)); // a failed open creates nothing

    f.name.clear();
    EXPECT_FALSE(f.open(Access::ReadOnlyDenyAll));
    EXPECT_FALSE(f.errorText().empty());
    // The length limit has a message of its own, which names 254, so a name that is too long is
    // not reported as a missing file.
    f.name = path(std::string(260, 'n'));
    EXPECT_FALSE(f.open(Access::ReadOnlyDenyAll));
    EXPECT_NE(f.errorText().find("254"), std::string::npos) << f.errorText();
}

TEST_F(LineFileTest, SizeOfAPageImage)
{
    write(path("empty.wmf"), "");
    write(path("page.wmf"), std::string(1234, '\0'));
    tavro::platform::LineFile f;
    f.name = path("empty.wmf");
    ASSERT_TRUE(f.open(Access::ReadOnlyDenyAll)) << f.errorText();
    EXPECT_EQ(f.bytes(), 0);
    f.close();
    f.name = path("page.wmf");
    ASSERT_TRUE(f.open(Access::ReadOnlyDenyAll)) << f.errorText();
    EXPECT_EQ(f.bytes(), 1234);
    // open for reading only: no line can be added
    EXPECT_FALSE(f.add("x"));
    EXPECT_NE(f.errorText().find("reading only"), std::string::npos) << f.errorText();
    f.close();
    // The refused line must leave the file's length as it was.
    EXPECT_EQ(content(path("page.wmf")).size(), 1234u);
}

TEST_F(LineFileTest, AnOpenFileDeniesOtherOpeners)
{
    write(path("page.wmf"), "abc");
    // Both instances live in one process, so the denial must hold between them as well. Classic
    // fcntl record locks belong to the process and would not conflict here.
    tavro::platform::LineFile first, second;
    first.name = second.name = path("page.wmf");
    // All four pairs are refused, so even two readers exclude each other, and the access of the
    // second opener makes no difference.
    const struct {
        Access held, wanted;
    } cases[] = {
        { Access::ReadOnlyDenyAll, Access::ReadOnlyDenyAll },
        { Access::ReadOnlyDenyAll, Access::ReadWriteDenyWrite },
        { Access::ReadWriteDenyWrite, Access::ReadWriteDenyWrite },
        { Access::ReadWriteDenyWrite, Access::ReadOnlyDenyAll },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(first.open(c.held)) << first.errorText();
        EXPECT_FALSE(second.open(c.wanted));
        EXPECT_NE(second.errorText().find("in use"), std::string::npos) << second.errorText();
        first.close();
        // Closing the first lifts the denial at once, which also shows that the refusal came from
        // the lock and not from the file.
        EXPECT_TRUE(second.open(c.wanted)) << second.errorText();
        second.close();
    }
    // a second open of the same instance is refused, the first stays
    ASSERT_TRUE(first.open(Access::ReadOnlyDenyAll));
    EXPECT_FALSE(first.open(Access::ReadOnlyDenyAll));
    EXPECT_TRUE(first.isOpen());
    // The refused call must not close or replace the handle already held, so the size can still be
    // read.
    EXPECT_EQ(first.bytes(), 3);
}

TEST_F(LineFileTest, TheIndexSequenceReplacesAnExistingIndex)
{
    // open, close, remove, create, close, open, add, close: as the page export does
    write(path("LIBRANZA.wsy"), "old line 1\r\nold line 2\r\nold line 3\r\n");
    tavro::platform::LineFile f;
    f.name = path("LIBRANZA.wsy");
    ASSERT_TRUE(f.open(Access::ReadWriteDenyWrite));
    f.close();
    ASSERT_TRUE(f.remove()) << f.errorText();
    EXPECT_FALSE(fs::exists(f.name));
    ASSERT_TRUE(f.create());
    f.close();
    ASSERT_TRUE(f.open(Access::ReadWriteDenyWrite));
    ASSERT_TRUE(f.add("new"));
    f.close();
    // The new content is much shorter than the old, so any remains of the three old lines would
    // show behind it.
    EXPECT_EQ(content(f.name), "new\r\n");

    // the same without the remove: create alone empties the file
    write(f.name, "stale");
    ASSERT_TRUE(f.create());
    EXPECT_EQ(content(f.name), "");
    EXPECT_FALSE(f.remove() && f.remove()); // the second remove finds nothing
    EXPECT_NE(f.errorText().find("cannot remove"), std::string::npos) << f.errorText();
}

TEST_F(LineFileTest, CopyReplacesTheTarget)
{
    // The explicit length 4 takes exactly the four leading bytes, and 70000 more make the image
    // too large for a copy that stops after one small block.
    const std::string image
        = std::string("\xd7\xcd\xc6\x9a", 4) + std::string(70000, '\x01') + "\r\n";
    write(path("page.wmf"), image);
    // The old target is longer than the image; a copy that overwrote without shortening would
    // leave a tail of o.
    write(path("LIBRANZA001.wmf"), std::string(100000, 'o'));
    EXPECT_TRUE(tavro::platform::LineFile::copy(path("page.wmf"), path("LIBRANZA001.wmf")));
    EXPECT_EQ(content(path("LIBRANZA001.wmf")), image);
    // Here the target does not exist yet and has to be created.
    EXPECT_TRUE(tavro::platform::LineFile::copy(path("page.wmf"), path("LIBRANZA002.wmf")));
    EXPECT_EQ(content(path("LIBRANZA002.wmf")), image);
    // onto itself: left as it was
    EXPECT_TRUE(tavro::platform::LineFile::copy(path("page.wmf"), path("page.wmf")));
    EXPECT_EQ(content(path("page.wmf")), image);

    std::string error;
    // This overload also hands back the reason. The source must be found missing before the target
    // is emptied, as the unchanged content below proves.
    EXPECT_FALSE(
        tavro::platform::LineFile::copy(path("missing.wmf"), path("LIBRANZA001.wmf"), error));
    EXPECT_NE(error.find("missing.wmf"), std::string::npos) << error;
    EXPECT_EQ(content(path("LIBRANZA001.wmf")), image); // target untouched
    // A missing target directory is reported, not created.
    EXPECT_FALSE(
        tavro::platform::LineFile::copy(path("page.wmf"), path("no/such/dir/x.wmf"), error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

} // namespace
