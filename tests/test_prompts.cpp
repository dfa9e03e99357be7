// The "Standard" and "Getty Images" prompts: whole prompts against golden files typed from
// the templates, then the rules of counts, optional blocks, lists and word-list files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/appfolder/appfolder.h"
#include "platform/errors/errors.h"
#include "tagging/prompts.h"
#include "tagging/word_lists.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_print.h"
#include "tests/support/thrown.h"

using tagging::PromptSettings;

namespace {

// Reads a golden prompt as raw bytes. If the file will not open, a failure naming it is recorded
// and readAll yields an empty array, so the comparison that follows also fails instead of the test
// stopping here.
QByteArray golden(const char* name) {
    QFile file(QStringLiteral(PIXOLET_SOURCE_DIR "/tests/data/prompts/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Runs each test beside a program folder of its own, for the two word-list files.
class Prompts : public ::testing::Test {
protected:
    // Made fresh for each test and removed with the fixture, so no test's word-list files reach
    // another test.
    QTemporaryDir dir;
    // Points the program folder at dir before each test body, so the list readers find the files
    // this test writes.
    void SetUp() override { appfolder::setProgramFolderForTests(dir.path()); }
    // An empty path drops the override, so no later test keeps a folder that is about to be
    // deleted.
    void TearDown() override { appfolder::setProgramFolderForTests({}); }

    // The global helper is named with :: because this member of the same name hides it here.
    void writeFile(const char* name, const QByteArray& bytes) {
        ::writeFile(dir.filePath(QLatin1String(name)), bytes);
    }
    // Settings with the word lists read from the program folder, as the window reads them.
    static PromptSettings withLists(PromptSettings s) {
        // The files are read when withLists is called, not when a prompt is built, so each test
        // writes its files before this call.
        s.gettyDictionary = tagging::ReadGettyDictionaryText();
        s.gettyBlacklist = tagging::ReadGettyBlacklistCommaText();
        return s;
    }
};

TEST_F(Prompts, StandardWithEveryOptionAndTextIsTheGoldenPrompt) {
    PromptSettings s;
    s.conceptNote = QStringLiteral("Family breakfast\r\nin a sunny kitchen");
    s.includeText = QStringLiteral("coffee, morning");
    s.excludeText = QStringLiteral("logo, brand");
    // Compared as UTF-8 bytes, so a lone LF, a changed encoding or a trailing blank shows as a
    // difference.
    EXPECT_EQ(tagging::BuildStandardPrompt(s).toUtf8(), golden("standard_full.txt"));
}

TEST_F(Prompts, StandardWithEveryOptionOffEndsAfterTheConstraints) {
    PromptSettings s;
    s.detectCategories = s.includePeople = s.deepVision = false;
    const QString prompt = tagging::BuildStandardPrompt(s);
    EXPECT_EQ(prompt.toUtf8(), golden("standard_off.txt"));
    // Checked apart from the golden file, so a failure says at once what follows the constraints
    // block.
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("</constraints>\r\n\r\n")));
}

TEST_F(Prompts, GettyWithWordListsIsTheGoldenPrompt) {
    writeFile("GettyBlackList.txt", "cute\r\ngroup of people\r\n");
    writeFile("GettyDict.txt", "kid->child\r\ngeneration->two generation family\r\n");
    PromptSettings s;
    s.conceptNote = QStringLiteral("Grandparents reading to a child");
    s.includeText = QStringLiteral("reading, book");
    s.excludeText = QStringLiteral("logo");
    EXPECT_EQ(tagging::BuildGettyPrompt(withLists(s)).toUtf8(), golden("getty_lists.txt"));
}

TEST_F(Prompts, GettyWithoutWordListsHasAnEmptyBannedList) {
    PromptSettings s;
    s.includePeople = s.deepVision = false;
    // No files are written, so both lists read empty; turning categories on changes nothing in
    // this prompt.
    s.detectCategories = true;  // the Getty prompt asks for no categories either way
    EXPECT_EQ(tagging::BuildGettyPrompt(withLists(s)).toUtf8(), golden("getty_bare.txt"));
}

// One setting changed from the design values; what each prompt then holds and lacks.
struct SettingCase {
    const char* name;
    // Applied to default-constructed settings; each case changes only what it names.
    std::function<void(PromptSettings&)> change;
    QStringList standardHas, standardLacks, gettyHas, gettyLacks;
};

TEST_F(Prompts, SettingsReachBothPromptsByTheirOwnRules) {
    const QString crlf = QStringLiteral("\r\n");
    // Rules read from the expected strings: with equal bounds the Standard prompt says EXACTLY 40.
    // With keysTo 0 it says EXACTLY 39, the default keysFrom, while Getty prints "between 39 and
    // 0" unchanged. A concept of blanks and line breaks drops the Standard concept block and
    // leaves Getty's CONCEPT line empty, yet an include text of one blank stays in both. Braces in
    // user text are never filled in.
    const std::vector<SettingCase> cases = {
        {"equal bounds",
         [](PromptSettings& s) { s.keysFrom = s.keysTo = 40; },
         {"1. KEYWORD COUNT: Provide EXACTLY 40.\r\n"},
         {"between"},
         {"1. KEYWORDS: between 40 and 40 keywords. Priority: Accuracy over quantity. NEVER"},
         {"EXACTLY"}},
        {"upper bound 0",
         [](PromptSettings& s) { s.keysTo = 0; },
         {"Provide EXACTLY 39.\r\n"},
         {},
         {"KEYWORDS: between 39 and 0 keywords."},
         {}},
        {"concept of blanks and line breaks",
         [](PromptSettings& s) { s.conceptNote = QStringLiteral(" \r\n\t \r\n"); },
         {},
         {"<context_concept>"},
         {"\r\nCONCEPT: \r\nMANDATORY_TERMS: \r\n"},
         {}},
        {"concept holding a placeholder's name stays as typed",
         [](PromptSettings& s) { s.conceptNote = QStringLiteral("{titleMax} {countText}"); },
         {"\r\n<context_concept>{titleMax} {countText}</context_concept>\r\n"},
         {},
         {"\r\nCONCEPT: {titleMax} {countText}\r\n"},
         {}},
        {"include text of one blank",
         [](PromptSettings& s) { s.includeText = QStringLiteral(" "); },
         {"\r\n<mandatory_keywords> </mandatory_keywords>\r\n"},
         {},
         {"\r\nMANDATORY_TERMS:  \r\n"},
         {}},
        {"exclude text alone is the whole banned list",
         [](PromptSettings& s) { s.excludeText = QStringLiteral("logo"); },
         {"\r\n<forbidden_terms>logo</forbidden_terms>\r\n"},
         {},
         {"\r\nBANNED_STRINGS: [logo]\r\n"},
         {"forbidden_terms"}},
        {"Deep Vision off",
         [](PromptSettings& s) { s.deepVision = false; },
         {"</system_instruction>\r\n\r\n<output_schema>\r\n"},
         {"agentic_protocol"},
         {"</lexical_firewall>\r\n\r\n<output_schema>\r\n"},
         {"agentic_protocol"}},
        {"people off",
         [](PromptSettings& s) { s.includePeople = false; },
         {},
         {"people_detection"},
         {"\r\n<constraints>NO PEOPLE OR AGE TAGS ALLOWED.</constraints>\r\n</input_data>\r\n"},
         {"getty_people_rules"}},
        {"categories appended by earlier replies end their lists",
         [](PromptSettings& s) {
             // Names from earlier replies are appended to the ends of these lists. Adobe names are
             // joined by ", " and Shutterstock names by a bare comma. A Shutterstock name with a
             // blank or quote is quoted and its quotes doubled, so Say "cheese" becomes "Say
             // ""cheese""". Getty shows no Adobe list.
             s.adobeCategories << QStringLiteral("Vehicles");
             s.shutterPrimary << QStringLiteral("Night Life");
             s.shutterSecondary << QStringLiteral("Say \"cheese\"");
         },
         {", Transport, Travel, Vehicles\r\n", ",Transportation,Vintage,\"Night Life\"\r\n",
          ",Transportation,Vintage,\"Say \"\"cheese\"\"\"\r\n"},
         {},
         {},
         {"Vehicles", "dataset_a_adobe"}},
        {"limits",
         [](PromptSettings& s) {
             // Both prompts print the limits in their own wording, and Getty states the
             // description limit twice.
             s.titleMax = 70;
             s.descriptionMax = 150;
         },
         {"\"Strictly Max 70 characters\",", "\"Strictly Max 150 characters\","},
         {},
         {"\"Max 70 characters. Be concise.\",", "Maximum 150 characters.",
          "Description MUST NOT exceed 150 chars."},
         {}},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, so no change carries into the next case.
        PromptSettings s;
        c.change(s);
        const QString standard = tagging::BuildStandardPrompt(s);
        const QString getty = tagging::BuildGettyPrompt(s);
        for (const QString& part : c.standardHas)
            EXPECT_TRUE(standard.contains(part)) << part.toStdString();
        for (const QString& part : c.standardLacks)
            EXPECT_FALSE(standard.contains(part)) << part.toStdString();
        for (const QString& part : c.gettyHas)
            EXPECT_TRUE(getty.contains(part)) << part.toStdString();
        for (const QString& part : c.gettyLacks)
            EXPECT_FALSE(getty.contains(part)) << part.toStdString();
        // No line break other than CR LF, whatever the setting.
        EXPECT_EQ(standard.count(u'\n'), standard.count(crlf));
        EXPECT_EQ(getty.count(u'\r'), getty.count(crlf));
    }
}

// The two word-list files as the Getty prompt shows them.
struct ListCase {
    const char* name;
    // Raw bytes written to the files as they are, so encodings, byte-order marks and line ends
    // reach the readers unchanged.
    QByteArray dictionary, blacklist;  // an empty text: no file
    QString exclude;
    // bannedLine is the text that must follow "BANNED_STRINGS: " up to CR LF. transformations is
    // the dictionary text that must sit between "(Source->Target):" and the closing
    // dictionary_laws tag.
    QString bannedLine, transformations;
};

TEST_F(Prompts, WordListFilesReachTheGettyPrompt) {
    // In the first row, blacklist lines come first, joined by a bare comma, with a line holding a
    // blank put in quotes. Each dictionary source follows as ", "kid"", then the exclude text as
    // ", logo". A dictionary line without "->" or with an empty source adds no banned word. Yet
    // the dictionary is shown as read, with each line end made CR LF and a final one added. Bytes
    // that are not UTF-8 read as Windows-1252.
    const std::vector<ListCase> cases = {
        {"the banned-list example", "kid->child\r\n", "cute\r\ngroup of people\r\n", "logo",
         "[cute,\"group of people\", \"kid\", logo]", "kid->child\r\n"},
        {"lines without an arrow or with an empty word add no banned word",
         "kid child\r\n->x\r\n cat -> feline\r\n", "", "", "[\"cat\"]",
         "kid child\r\n->x\r\n cat -> feline\r\n"},
        {"LF line ends and no final line break", "kid->child\ncat->feline", "cute\nsmiling baby",
         "", "[cute,\"smiling baby\", \"kid\", \"cat\"]", "kid->child\r\ncat->feline\r\n"},
        {"lone CR line ends", "kid->child\rcat->feline\r", "cute\r", "", "[cute, \"kid\", \"cat\"]",
         "kid->child\r\ncat->feline\r\n"},
        {"empty lines stay empty items", "kid->child\r\n\r\n", "cute\r\n\r\nsad\r\n", "",
         "[cute,,sad, \"kid\"]", "kid->child\r\n\r\n"},
        {"a banned file of one empty line", "", "\r\n", "", "[\"\"]", ""},
        {"quotes: doubled in banned words, not in dictionary words", "say \"hi\"->hello\r\n",
         "say \"cheese\"\r\n", "", "[\"say \"\"cheese\"\"\", \"say \"hi\"\"]",
         "say \"hi\"->hello\r\n"},
        {"byte-order mark skipped", "\xEF\xBB\xBFkid->child\r\n",
         "\xEF\xBB\xBF"
         "cute\r\n",
         "", "[cute, \"kid\"]", "kid->child\r\n"},
        {"a Windows-1252 file",
         "stra\xDF"
         "e->street\r\n",
         "caf\xE9\r\n", "", QStringLiteral("[café, \"straße\"]"),
         QStringLiteral("straße->street\r\n")},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed before each case so that one row's files never reach the next;
        // removing a file that is not there simply fails.
        QFile::remove(dir.filePath("GettyDict.txt"));
        QFile::remove(dir.filePath("GettyBlackList.txt"));
        if (!c.dictionary.isEmpty()) writeFile("GettyDict.txt", c.dictionary);
        if (!c.blacklist.isEmpty()) writeFile("GettyBlackList.txt", c.blacklist);
        PromptSettings s;
        s.excludeText = c.exclude;
        const QString prompt = tagging::BuildGettyPrompt(withLists(s));
        // On failure the prompt's sixth CR LF-separated line is printed alongside.
        EXPECT_TRUE(prompt.contains(QStringLiteral("\r\nBANNED_STRINGS: ") + c.bannedLine +
                                    QStringLiteral("\r\n")))
            << prompt.section(QStringLiteral("\r\n"), 5, 5).toStdString();
        EXPECT_TRUE(prompt.contains(QStringLiteral("(Source->Target):\r\n") + c.transformations +
                                    QStringLiteral("\r\n</dictionary_laws>\r\n")));
    }
}

TEST_F(Prompts, AnEmptyFileReadsAsNoListAndAnUnreadableOneIsAnError) {
    writeFile("GettyDict.txt", "");
    writeFile("GettyBlackList.txt", "");
    // QString equality does not tell a null string from an empty one, so this checks only that the
    // text is empty.
    EXPECT_EQ(tagging::ReadGettyDictionaryText(), QString());
    EXPECT_EQ(tagging::ReadGettyBlacklistCommaText(), QString());

    ASSERT_TRUE(QFile::remove(dir.filePath("GettyDict.txt")));
    // A folder under the file's name cannot be read as a file, so the reader must throw
    // errors::Error instead of returning an empty list.
    ASSERT_TRUE(QDir(dir.path()).mkdir("GettyDict.txt"));
    EXPECT_THROW(tagging::ReadGettyDictionaryText(), errors::Error);

    // A pipe is refused at once, not waited on.
    const QString pipe = dir.filePath("GettyBlackList.txt");
    ASSERT_TRUE(QFile::remove(pipe));
    // A FIFO with no writer could block a plain read. The blacklist reader is run through
    // finishesWithoutWaitingOn with the FIFO's path and must throw.
    ASSERT_TRUE(makeFifo(pipe));
    EXPECT_TRUE(finishesWithoutWaitingOn(
        {pipe}, [] { EXPECT_THROW(tagging::ReadGettyBlacklistCommaText(), errors::Error); }));

    // So is a list over the limit, whatever it begins with.
    ASSERT_TRUE(QFile::remove(pipe));
    writeFile("GettyBlackList.txt", "cute\r\n");
    // The file keeps valid text at its start and is grown to one byte over kMaxListSize, so only
    // its size can make the read fail. The message states both byte counts.
    growTo(pipe, tagging::kMaxListSize + 1);
    EXPECT_EQ(thrownMessage([] { tagging::ReadGettyBlacklistCommaText(); }),
              "Cannot read file \"" + pipe +
                  "\". File too large (16,777,217 bytes; the limit is 16,777,216 bytes)");
}

}  // namespace
