/*
 * Checks backup copies on real files: how names and stamps are split and sorted, when a copy is
 * made or refused, which old copies go, and what happens on failure. The fixture points the global
 * save options at a backup folder below Root, answers message boxes from a script and restores the
 * options afterwards. Most tests create files with a chosen local time, call MakeBackupCopy and
 * compare the sorted list of files in the backup folder. The times matter because the stamp in a
 * copy's name comes from the source's modification time.
 */
#include "document/backups.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "document/document.h"
#include "foundation/command_line.h"
#include "foundation/config_manager.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

class BackupsTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        // The base class goes first because Path, used below, depends on the folder it prepares.
        TKernelFolderTest::SetUp();
        SavedOptions = LoadSaveOptions;
        SavedFlagsDOff = GeneralOptions.FlagsDOff;
        GeneralOptions.FlagsDOff |= kFlagsDOffNoRecycleBin;
        LoadSaveOptions.BackupFolder = Path("backup");
        // Assigned rather than or-ed, so each test starts with this one flag whatever the options
        // held before.
        LoadSaveOptions.Flags = kLoadSaveBackups;
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            Messages.emplace_back(text);
            EXPECT_EQ(buttons, kButtonsRetryCancel);
            // The message is stored before it is counted. With RetriesBeforeCancel 1 the first box
            // sees 1 < 2 and answers Retry, the second sees 2 < 2 and answers Cancel. The answer
            // has to become Cancel at some point, or a copy that keeps failing would be retried
            // forever.
            return Messages.size() < RetriesBeforeCancel + 1 ? kResultRetry : kResultCancel;
        };
    }
    void TearDown() override {
        // The hook captures this, so it must be gone before the fixture object is.
        MessageBoxHook = nullptr;
        SettingsBackupCopy = nullptr;
        LoadSaveOptions = SavedOptions;
        GeneralOptions.FlagsDOff = SavedFlagsDOff;
        TKernelFolderTest::TearDown();
    }

    // Makes a file last written at that local time.
    void Touch(const std::string& name, int year, int month, int day, int hour, int minute) {
        std::filesystem::create_directories((Root / name).parent_path());
        // A new file contains its own name, so a copy's contents tell which file it came from. An
        // existing file keeps its contents and only gets a new time.
        if (!Exists(name)) Put(name, name);
        // The time is set last, since writing the file would change it again.
        SetTime(name, LocalTime(year, month, day, hour, minute));
    }
    static time_t LocalTime(int year, int month, int day, int hour, int minute) {
        std::tm t{};
        t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
        // Lets mktime work out daylight saving time. A fixed 0 would shift summer times by an hour
        // and the stamps would no longer match.
        t.tm_isdst = -1;
        return std::mktime(&t);
    }
    void SetTime(const std::string& name, time_t when) {
        const utimbuf times{when, when};
        // ASSERT leaves only this function, so the calling test goes on after a failure.
        ASSERT_EQ(utime(Native(name).c_str(), &times), 0) << name;
    }
    time_t TimeOf(const std::string& name) const {
        struct stat st {};
        stat(Native(name).c_str(), &st);
        return st.st_mtime;
    }
    // The files below the backup folder, relative to it, sorted.
    std::vector<std::string> Backups() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code a missing backup folder gives an empty list instead of an exception.
        for (const auto& e : std::filesystem::recursive_directory_iterator(Root / "backup", ec))
            if (e.is_regular_file()) names.push_back(e.path().lexically_relative(Root / "backup").string());
        // Directory order is unspecified. The sort compares bytes, so a leading space comes first
        // and capitals come before small letters, as in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    TLoadSaveOptions SavedOptions;
    int32_t SavedFlagsDOff = 0;
    std::vector<std::string> Messages;
    size_t RetriesBeforeCancel = 0;
};

using Names = std::vector<std::string>;

TEST_F(BackupsTest, StampsAreFoundOnlyBeforeTheExtensionWithANameInFront) {
    struct Case {
        const char16_t* Path;
        const char16_t* Name;
        const char16_t* Stamp;
    };
    const Case cases[] = {
            {u"/b/Report 24-05-17 0930.rtf", u"Report.rtf", u" 24-05-17 0930"},
            {u"/b/a 24-05-17 0930.rtf", u"a.rtf", u" 24-05-17 0930"},
            {u"x 99-12-31 2359", u"x", u" 99-12-31 2359"},
            {u"/b/ 24-05-17 0930.rtf", u" 24-05-17 0930.rtf", u""},  // nothing in front
            {u"/b/Report.rtf", u"Report.rtf", u""},
            {u"/b/a 24-05-17 093x.rtf", u"a 24-05-17 093x.rtf", u""},
            {u"/b/a 24-05-17_0930.rtf", u"a 24-05-17_0930.rtf", u""},
    };
    for (const Case& c : cases) {
        // The stale value shows that the stamp is emptied when the path has none.
        std::u16string name, stamp = u"stale";
        SplitBackupStamp(c.Path, &stamp, name);
        EXPECT_EQ(name, c.Name) << Utf16ToUtf8(c.Path);
        EXPECT_EQ(stamp, c.Stamp) << Utf16ToUtf8(c.Path);
    }
    // Only the shape counts: month 00 passes, but 13 characters instead of 14 do not.
    EXPECT_TRUE(IsBackupStamp(u" 00-00-00 0000"));
    EXPECT_FALSE(IsBackupStamp(u" 00-00-00 000"));
}

TEST_F(BackupsTest, SortingGroupsCopiesOfADocumentOldestFirst) {
    TStringList list;
    list.Wide = 1;
    const char16_t* paths[] = {u"/b/Report 24-05-17 0930.rtf", u"/b/plain.rtf", u"/b/a 23-01-01 0000.rtf",
                               u"/c/Report.rtf/Report 23-12-31 2359.rtf", u"/b/ 24-05-17 0930.rtf"};
    // The index travels as the object, so the test can tell which path each sorted entry came
    // from.
    for (intptr_t i = 0; i < intptr_t(std::size(paths)); ++i) list.AddObjectW(paths[i], reinterpret_cast<void*>(i));
    SortBackupList(list);
    ASSERT_EQ(list.GetCount(), 3);
    // The paths without a stamp or without a name in front are dropped, and the rest are cut to
    // their plain names. Path 3 comes before path 0 because 23-12-31 is older than 24-05-17,
    // although they lie in different folders.
    const std::pair<const char16_t*, intptr_t> expected[] = {{u"a.rtf", 2}, {u"Report.rtf", 3}, {u"Report.rtf", 0}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetW(i), expected[i].first);
        EXPECT_EQ(reinterpret_cast<intptr_t>(list.GetObject(i)), expected[i].second);
    }
}

TEST_F(BackupsTest, ACopyIsNamedByTheSourcesTimeAndKeepsIt) {
    Touch("docs/Report.rtf", 2024, 5, 17, 9, 30);
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("docs/Report.rtf"), kBackupNameBySource));
    EXPECT_EQ(Backups(), Names{"Report 24-05-17 0930.rtf"});
    EXPECT_EQ(Get("backup/Report 24-05-17 0930.rtf"), "docs/Report.rtf");
    EXPECT_EQ(TimeOf("backup/Report 24-05-17 0930.rtf"), TimeOf("docs/Report.rtf"));
    EXPECT_TRUE(Exists("docs/Report.rtf"));
}

TEST_F(BackupsTest, BackupsOffMakeNoCopyUnlessAskedToWorkAnyway) {
    LoadSaveOptions.Flags = 0;
    Touch("Report.rtf", 2024, 5, 17, 9, 30);
    // Backups being off is not a failure, so the call returns true and does not even create the
    // folder.
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("Report.rtf"), kBackupNameBySource));
    EXPECT_FALSE(Exists("backup"));
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("Report.rtf"), kBackupNameBySource | kBackupEvenIfOff));
    EXPECT_EQ(Backups(), Names{"Report 24-05-17 0930.rtf"});
}

TEST_F(BackupsTest, CopiesAreRotatedByCountAndRefusedWhenTooRecent) {
    LoadSaveOptions.Backup_MaxFiles = 2;  // three copies
    LoadSaveOptions.Backup_MinDiff = 2;   // five minutes
    Touch("backup/Report 24-05-01 1000.rtf", 2024, 5, 1, 10, 0);
    Touch("backup/sub/report 24-05-02 1000.rtf", 2024, 5, 2, 10, 0);  // another folder, another case
    Touch("backup/Report 24-05-03 1000.rtf", 2024, 5, 3, 10, 0);
    Touch("backup/Report 24-05-04 1000.rtf", 2024, 5, 4, 10, 0);
    // These four belong to another document and share one file time, so only the stamp can tell
    // which is the oldest.
    for (const char* other : {"backup/Other 24-01-01 0000.rtf", "backup/Other 24-01-02 0000.rtf",
                              "backup/Other 24-01-03 0000.rtf", "backup/Other 24-01-04 0000.rtf"})
        Touch(other, 2024, 1, 1, 0, 0);
    // Neither this file nor the next has a name followed by a stamp, so they belong to no group
    // and survive the cut.
    Touch("backup/notes.txt", 2000, 1, 1, 0, 0);
    Touch("backup/ 24-05-01 1000.rtf", 2024, 5, 1, 10, 0);

    // Four minutes after the newest copy: no copy, the group is still cut.
    Touch("Report.rtf", 2024, 5, 4, 10, 4);
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("Report.rtf"), kBackupNameBySource));
    // The group of Report is cut from four to two, which leaves room for a third copy even though
    // none is made. Other gets no new copy and keeps three.
    EXPECT_EQ(Backups(),
              (Names{" 24-05-01 1000.rtf", "Other 24-01-02 0000.rtf", "Other 24-01-03 0000.rtf",
                     "Other 24-01-04 0000.rtf", "Report 24-05-03 1000.rtf", "Report 24-05-04 1000.rtf", "notes.txt"}));
    // Without the interval test the copy is made beside the two kept ones.
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("Report.rtf"), kBackupNameBySource | kBackupNoInterval));
    EXPECT_TRUE(Exists("backup/Report 24-05-04 1004.rtf"));
    // Six minutes after: a copy without asking.
    Touch("Report.rtf", 2024, 5, 4, 10, 10);
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path("Report.rtf"), kBackupNameBySource));
    // Before this copy there were three, of 3 May 10:00, 4 May 10:00 and 4 May 10:04. The oldest
    // went to make room.
    EXPECT_EQ(Backups(), (Names{" 24-05-01 1000.rtf", "Other 24-01-02 0000.rtf", "Other 24-01-03 0000.rtf",
                                "Other 24-01-04 0000.rtf", "Report 24-05-04 1000.rtf", "Report 24-05-04 1004.rtf",
                                "Report 24-05-04 1010.rtf", "notes.txt"}));
    EXPECT_FALSE(Exists("backup/sub"));  // emptied sub-folders go
}

TEST_F(BackupsTest, OldCopiesAreRemovedByAgeAndCleanUpCreatesNothing) {
    LoadSaveOptions.Flags = kLoadSaveBackupAutoRemove;  // backups off: clean-up still runs
    LoadSaveOptions.Backup_AutoRemoveAfter = 2;
    EXPECT_TRUE(MakeBackupCopy(nullptr, {}, kBackupCleanUpOnly));
    EXPECT_FALSE(Exists("backup"));
    const time_t now = time(nullptr);
    Touch("backup/a 20-01-01 0000.rtf", 2020, 1, 1, 0, 0);
    // Replaces the time Touch has set. Both names carry stamps of 2020, yet only the file of three
    // days ago goes, so the age is taken from the file's time and not from its name.
    SetTime("backup/a 20-01-01 0000.rtf", now - 3 * 86400);
    Touch("backup/a 20-01-02 0000.rtf", 2020, 1, 2, 0, 0);
    SetTime("backup/a 20-01-02 0000.rtf", now - 86400);
    Touch("backup/old.rtf", 2000, 1, 1, 0, 0);
    EXPECT_TRUE(MakeBackupCopy(nullptr, {}, kBackupCleanUpOnly));
    // old.rtf has the oldest time of all but no stamp, so it is not taken for a backup.
    EXPECT_EQ(Backups(), (Names{"a 20-01-02 0000.rtf", "old.rtf"}));
}

TEST_F(BackupsTest, SubFoldersPerDocumentAndNamesAfterTheDocument) {
    LoadSaveOptions.Flags = kLoadSaveBackups | kLoadSaveBackupSubfolders;
    TDoc doc;
    doc.FileName = Path("docs/Report.odt");
    doc.Format = kFormatOdt;
    // An arbitrary mark, so that the later comparison with UndoIndex shows that the call has set
    // it.
    doc.BackupMark = 77;
    Touch("tmp/~save.tmp", 2024, 5, 17, 9, 30);
    // A snapshot saved into a temporary file is moved there under the
    // document's name, with the extension of the format it is saved in.
    EXPECT_TRUE(MakeBackupCopy(&doc, Path("tmp/~save.tmp"), kBackupNoInterval | kBackupMove));
    // The stamp is the temporary file's time; no docs/Report.odt exists in this test.
    EXPECT_EQ(Backups(), Names{"Report.rtf/Report 24-05-17 0930.rtf"});
    EXPECT_FALSE(Exists("tmp/~save.tmp"));
    EXPECT_EQ(doc.BackupMark, doc.UndoIndex);
    // Keeping one copy puts it straight into the folder.
    LoadSaveOptions.Backup_MaxFiles = 0;
    Touch("docs/Plain.txt", 2024, 5, 18, 9, 30);
    doc.FileName = Path("docs/Plain.txt");
    doc.Format = kFormatTxt;
    // With an empty path the document's own file is the source. The flags are 0, so the interval
    // test applies, but there is no earlier copy of Plain to refuse it.
    EXPECT_TRUE(MakeBackupCopy(&doc, {}, 0));
    EXPECT_EQ(Backups(), (Names{"Plain 24-05-18 0930.txt", "Report.rtf/Report 24-05-17 0930.rtf"}));
}

TEST_F(BackupsTest, AFailedCopyAsksRetryOrCancel) {
    TDoc doc;
    doc.FileName = Path("gone.rtf");  // no such file: the copy fails
    RetriesBeforeCancel = 1;
    EXPECT_FALSE(MakeBackupCopy(&doc, {}, kBackupNoInterval));
    ASSERT_EQ(Messages.size(), 2u);  // asked again after Retry
    // Searching backwards from position 0 tests for a prefix. The text stops before the stamp,
    // which a missing source file does not determine.
    EXPECT_EQ(Messages[0].rfind("Error creating backup file:\r\r" + Native("backup/gone "), 0), 0u) << Messages[0];
    EXPECT_NE(Messages[0].find("enough free space"), std::string::npos);
}

TEST_F(BackupsTest, LongNamesAreShortenedAndAFolderTooDeepFails) {
    // A folder that leaves room for ten code units of the name before the
    // stamp and the extension.
    std::filesystem::create_directories(Root / "backup");
    // The folder's path gets 226 units, so the copy's path has 226 + 1 for the separator + 10 for
    // the name + 14 for the stamp + 4 for the extension = 255. The path of the backup folder must
    // be shorter than 226, as the subtraction is unsigned.
    const std::string deep = "backup/" + std::string(226 - Path("backup/").size(), 'd');
    LoadSaveOptions.BackupFolder = Path(deep);
    const std::string longName = std::string(100, 'L') + ".rtf";
    Touch(longName, 2024, 5, 17, 9, 30);
    EXPECT_TRUE(MakeBackupCopy(nullptr, Path(longName), kBackupNameBySource));
    EXPECT_TRUE(Exists(deep + "/LLLLLLL... 24-05-17 0930.rtf"));

    // No shortening of the name brings the path below the limit: the
    // failure is reported, never an endless loop.
    LoadSaveOptions.BackupFolder = Path("backup/" + std::string(250, 'e'));
    EXPECT_FALSE(MakeBackupCopy(nullptr, Path(longName), kBackupNameBySource));
    // RetriesBeforeCancel is 0 here, so the first box is answered with Cancel and no second one
    // may follow.
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(BackupsTest, SavingTheSettingsCopiesTheOldFileFirst) {
    // Has to come before SaveSettings, as this connects the backups to the saving of the settings.
    InstallBackups();
    Touch("s.ini", 2024, 5, 17, 9, 30);
    CommandLineSwitches().SettingsFile = Path("s.ini");
    EXPECT_TRUE(ConfigMan().SaveSettings(true));
    // Set back here because TearDown does not restore the command line switches.
    CommandLineSwitches().SettingsFile.clear();
    EXPECT_EQ(Backups(), Names{"s 24-05-17 0930.ini"});
    // The old contents show that the copy was taken before the new settings were written.
    EXPECT_EQ(Get("backup/s 24-05-17 0930.ini"), "s.ini");
}

}  // namespace
}  // namespace vlx::test
