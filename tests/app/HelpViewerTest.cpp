// The help window offscreen: its contents tree, the pages its links lead to, the search box, and
// regeneration from the test server's help tables.
#include "app/common/duVeltraneCommon.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "app/help/fruHelpSystem.h"
#include "app/help/fruWebBrowser.h"
#include "app/HelpFolderFixture.h"
#include "app/shell/fuMain.h"
#include "app/VeltraneServerFixture.h"
#include "app/views/fruSchemaBrowser.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/desktop/Shell.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/widgets/ToolBars.h"
#include "platform/ui/widgets/WebBrowser.h"
#include "platform/ui/windows/Application.h"
#include "support/FakeConnection.h"
#include "support/LinkClick.h"
#include "support/MariaDBConnection.h"
#include "support/Screenshots.h"
#include "support/TestServer.h"
#include "support/UiTest.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

// The tree as indented lines, expanded nodes marked "-", collapsed ones with children "+".
std::string DumpTree(lazytree::TLazyStringTree& tree, lazytree::PLazyNode parent, int depth = 0) {
    // Only the children of parent are written, not parent itself, so a call with the root node
    // starts with the top level at depth 0.
    std::string dump;
    for (lazytree::PLazyNode node = parent->FirstChild; node; node = node->NextSibling) {
        std::u16string text;
        tree.OnGetText(tree, node, 0, lazytree::ttNormal, text);
        // A node without children gets a blank whatever its expanded state, so a leaf at depth 1
        // has three blanks before its text: two of indent and one for the mark.
        const char mark = node->ChildCount == 0 ? ' ' : tree.Tree().Expanded(node) ? '-' : '+';
        dump += std::string(2 * depth, ' ') + mark + rtl::Utf16ToUtf8(text) + "\n";
        // What lies under a collapsed node is left out; its "+" is the only sign of it in the
        // dump.
        if (tree.Tree().Expanded(node)) dump += DumpTree(tree, node, depth + 1);
    }
    return dump;
}

// Runs the help frame on a plain form with a fake connection, so its pages come from the files a
// test writes into the folder. A test writes its files first and then calls Open, which makes the
// frame; Heading, Click and Dump need that frame.
class HelpViewerTest : public HelpFolderTest {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    void SetUp() override {
        HelpFolderTest::SetUp();
        form.SetBounds(0, 0, 760, 520);
        connection->Connect();
    }
    void TearDown() override {
        // The frame goes first, while the form and the connection it was made with still exist.
        frame.reset();
        HelpFolderTest::TearDown();
    }

    // Topic 102 (CONCAT) holds one case of each thing a page turns into something else: a
    // "Syntax:" line that becomes a heading, JOIN as a keyword with one topic, NOTHING as a
    // keyword with none, and a URL line that becomes the online documentation link.
    void WriteTopics() {
        WriteStandard();
        Write("topic_content/100", "LEFT JOIN joins two tables.");
        Write("topic_content/101", "JOINED is no keyword.");
        Write("topic_content/102",
              "CONCAT(str1,str2)\r\nSyntax:\r\nJOIN or NOTHING; see [HELP LEFT JOIN].\r\n"
              "URL: http://example.org/concat.html\r\n");
    }

    // The folder must be complete before this call: the tests read the heading and the tree right
    // after it, with no reload between.
    void Open() {
        frame = std::make_unique<TfrmHelpSystem>(&form, connection, folder);
        frame->SetParent(&form);
        frame->SetAlign(ui::alClient);
        form.Show();
    }

    ui::TWebBrowser& Browser() const { return *frame->frmWebBrowser->WebBrowser; }
    // The page's heading: its first line.
    std::string Heading() const {
        // A page without a line break is returned whole, since find then gives npos and substr
        // takes all there is.
        const std::string text = Browser().DocumentText();
        return text.substr(0, text.find('\n'));
    }
    bool Click(const char* link) const { return uitest::ClickLinkText(Browser(), QString::fromUtf8(link)); }
    std::string FocusedNodeText() const {
        lazytree::PLazyNode node = frame->tvContents->Tree().FocusedNode();
        if (!node) return {};
        std::u16string text;
        frame->tvContents->OnGetText(*frame->tvContents, node, 0, lazytree::ttNormal, text);
        return rtl::Utf16ToUtf8(text);
    }
    std::string Dump() const { return DumpTree(*frame->tvContents, frame->tvContents->Tree().RootNode()); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // application outlives the form and the form outlives the frame.
    const ui::TApplication application;
    std::shared_ptr<testsupport::FakeConnection> connection = std::make_shared<testsupport::FakeConnection>();
    ui::TForm form{nullptr};
    std::unique_ptr<TfrmHelpSystem> frame;
};

// Goes down by links alone, from the contents through two categories to a topic, and then tries
// each kind of link that topic's page offers. The steps build on one another, so a failed click
// ends the test instead of letting later checks read the wrong page.
TEST_F(HelpViewerTest, TheContentsLeadThroughCategoriesToTopicsAndTheirLinks) {
    WriteTopics();
    Open();
    EXPECT_EQ(Heading(), "Contents");
    EXPECT_EQ(Dump(), "-Contents\n"
                      "  +Functions, Operators\n"
                      "  +Data Types\n"
                      "   JOINED\n")
        << "categories first, then topics; the contents expanded";

    ASSERT_TRUE(Click("Functions, Operators"));
    EXPECT_EQ(Heading(), "Functions, Operators");
    ASSERT_TRUE(Click("Strings"));
    EXPECT_EQ(Heading(), "Strings");
    EXPECT_NE(Browser().DocumentText().find("Contents / Functions, Operators"), std::string::npos)
        << "the breadcrumb of the ancestors";
    ASSERT_TRUE(Click("CONCAT"));
    EXPECT_EQ(Heading(), "CONCAT");
    // The click was made in the page, so this shows that the tree follows the browser.
    EXPECT_EQ(FocusedNodeText(), "CONCAT") << "the topic's node is selected";
    EXPECT_TRUE(frame->tvContents->Tree().IsSelected(frame->tvContents->Tree().FocusedNode()));
    EXPECT_NE(Browser().DocumentText().find("\nSyntax\n"), std::string::npos) << "a heading of its own";

    std::vector<std::string> opened;
    // The lambda receives the addresses handed to the shell and records them. The scope has to
    // last to the end of the test, because the final check counts what arrived during all the
    // steps.
    const ui::TShellOpenScope shell([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    ASSERT_TRUE(Click("Online documentation for CONCAT"));
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/concat.html"});
    EXPECT_EQ(Heading(), "CONCAT") << "the page stays";

    ASSERT_TRUE(Click("NOTHING")) << "a keyword without topics";
    EXPECT_EQ(Heading(), "Not found");
    // NOTHING and JOIN are both links on CONCAT's page, so the test has to go back before it can
    // click the second.
    ASSERT_TRUE(Click("<<Back"));
    EXPECT_EQ(Heading(), "CONCAT");
    ASSERT_TRUE(Click("JOIN")) << "a keyword with one topic opens it";
    EXPECT_EQ(Heading(), "LEFT JOIN");
    EXPECT_EQ(FocusedNodeText(), "LEFT JOIN");

    // The first three have a known form but a number or keyword that leads nowhere, the last has
    // no known form; all of them end at the same page.
    for (const char* address : {"cmd://topic_999", "cmd://cat_77", "cmd://keyword_5", "cmd://what"}) {
        Browser().Navigate(address);
        EXPECT_EQ(Heading(), "Not found") << address;
    }
    // The one entry is still the online documentation from above.
    EXPECT_EQ(opened.size(), 1u) << "cmd:// never leaves the program";
}

TEST_F(HelpViewerTest, TheSearchBoxTheButtonsAndTheTreeAnswerTheUser) {
    WriteTopics();
    Open();
    // The blanks are trimmed in the box itself, while the lower case stays as typed and still
    // finds the keyword JOIN.
    frame->edSearch->SetText("  join ");
    QTest::keyClick(frame->edSearch->Widget(), Qt::Key_Return);
    EXPECT_EQ(frame->edSearch->Text(), "join");
    EXPECT_EQ(Heading(), "LEFT JOIN") << "the one topic found opens at once";

    // The upper-case heading tells the two pages apart: "CONTENTS" is the result of a search,
    // "Contents" the start page.
    frame->edSearch->SetText("Contents");
    frame->buSearch->Click();
    EXPECT_EQ(Heading(), "CONTENTS");
    const std::string listed = Browser().DocumentText();
    for (const char* entry : {"Functions, Operators", "Data Types", "JOINED"})
        EXPECT_NE(listed.find(entry), std::string::npos) << entry;
    // The focus is read only after the waiting events have run.
    uitest::ProcessEvents();
    EXPECT_TRUE(Browser().Focused()) << "Find hands the focus to the page";

    frame->buShowContents->Click();
    EXPECT_EQ(Heading(), "Contents");

    lazytree::TLazyTreeModel& tree = frame->tvContents->Tree();
    // The root's first child is the "Contents" node. Its first child is the category "Functions,
    // Operators" and its last the topic "JOINED", as in the dump of the test above.
    tree.SetFocusedNode(tree.RootNode()->FirstChild->FirstChild);
    // The handler gets no mouse position, so the node it acts on is the focused one, which has to
    // be set before.
    frame->tvContents->OnDblClick(frame->tvContents);
    EXPECT_EQ(Heading(), "Contents") << "a category's node only opens and closes";
    tree.SetFocusedNode(tree.RootNode()->FirstChild->LastChild);
    frame->tvContents->OnDblClick(frame->tvContents);
    EXPECT_EQ(Heading(), "JOINED");

    QTest::keyClick(frame->edSearch->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(form.Visible()) << "Esc hides the window";
    // Shown again, or the second check would pass just because the window was still hidden from
    // the first.
    form.Show();
    uint16_t escape = ui::VK_ESCAPE;
    frame->tvContents->OnKeyDown(frame->tvContents, escape, {});
    EXPECT_FALSE(form.Visible());
}

TEST_F(HelpViewerTest, ABrokenFolderShowsTheErrorPageAndThePagesGoWithTheWindow) {
    WriteTopics();
    // One bad index file is enough to refuse the whole folder: the tree stays empty even though
    // the other files are in order.
    Write("topic", "1,101\r\n");
    Open();
    EXPECT_EQ(Heading(), "Help not found or corrupted");
    EXPECT_EQ(Dump(), "");
    frame->Search("JOIN");
    EXPECT_EQ(Heading(), "Help not found or corrupted") << "searching has nothing to search";

    std::vector<std::string> pages;
    for (const char* address : {"cmd://topic_1", "cmd://cat_1"}) {
        Browser().Navigate(address);
        pages.push_back(Browser().LocationURL().substr(std::string_view("file://").size()));
        EXPECT_TRUE(std::filesystem::exists(pages.back()));
    }
    EXPECT_NE(pages[0], pages[1]);
    // Destroying the frame removes its page files. TearDown resets the pointer again, which does
    // nothing once it is empty.
    frame.reset();
    for (const std::string& page : pages)
        EXPECT_FALSE(std::filesystem::exists(page)) << page;
}

class HelpViewerServerTest : public VeltraneServerTest {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }
    void TearDown() override {
        frame.reset();
        std::filesystem::remove_all(folder);
        VeltraneServerTest::TearDown();
    }

    const ui::TApplication application;
    ui::TForm form{nullptr};
    // The process id keeps test runs at the same time apart. The fixture makes neither of the two
    // directories, so the frame starts without any help.
    std::string folder =
        (std::filesystem::temp_directory_path() / ("help-viewer-" + std::to_string(::getpid())) / "help")
            .string();
    std::unique_ptr<TfrmHelpSystem> frame;
};

TEST_F(HelpViewerServerTest, WithoutAHelpFolderRegenerateMakesItFromTheServer) {
    // Without this check, a server with empty help tables would show up only later, as a puzzling
    // failure after the regeneration.
    ASSERT_NE(session->Scalar("SELECT COUNT(*) FROM mysql.help_topic"), "0") << "the server has help";
    form.SetBounds(0, 0, 900, 600);
    frame = std::make_unique<TfrmHelpSystem>(&form, connection, folder);
    frame->SetParent(&form);
    frame->SetAlign(ui::alClient);
    form.Show();
    ui::TWebBrowser& browser = *frame->frmWebBrowser->WebBrowser;
    EXPECT_EQ(browser.DocumentText().substr(0, 27), "Help not found or corrupted");

    frame->Widget()->grab().save(testsupport::ScreenshotPath("help-viewer-error.png"));
    ASSERT_TRUE(uitest::ClickLinkText(browser, "regenerate"));
    // The 9 characters include the line break, so a longer heading that merely starts with
    // "Contents" does not pass.
    EXPECT_EQ(browser.DocumentText().substr(0, 9), "Contents\n");
    EXPECT_EQ(ReadHelpFile(folder + "/version"), session->Scalar("SELECT VERSION()"));
    lazytree::TLazyTreeModel& tree = frame->tvContents->Tree();
    EXPECT_EQ(static_cast<int>(tree.RootNode()->ChildCount), frame->Help().Root().ChildCount());
    EXPECT_GT(tree.RootNode()->ChildCount, 0u);

    // Topic numbers are the server's own, so the topic is found by name and its address built from
    // the number found.
    const THelpTopic* concat = frame->Help().FindTopic("CONCAT");
    ASSERT_TRUE(concat);
    browser.Navigate("cmd://topic_" + std::to_string(concat->Id()));
    EXPECT_EQ(browser.DocumentText().substr(0, 7), "CONCAT\n");
    const QImage shot = frame->Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(testsupport::ScreenshotPath("help-viewer.png"));
}

// The main window's help: Ctrl+H shows it, F1 looks up the word at the caret of the focused editor.
class HelpMainWindowTest : public HelpFolderTest {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        HelpFolderTest::SetUp();
        // The help folder of the user's data folder, which this test's folder stands in for.
        data = std::filesystem::path(folder).parent_path() /
               ("data-" + std::filesystem::path(folder).filename().string());
        // From here on the base class writes into the place where the program looks for its help.
        // A base folder "/tmp/x" gives "/tmp/data-x/veltrane/help"; data has to be worked out from
        // the old value before it is replaced.
        folder = (data / "veltrane" / "help").string();
        std::filesystem::create_directories(data);
        if (!freshHome) {
            std::filesystem::create_directories(folder + "/topic_content");
            WriteStandard();
            Write("topic_content/102", "CONCAT(str1,str2)");
        }
        // Both variables must be set before the data module and the main window are made, so that
        // these find the test's folder and not the user's.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("VELTRANE_REGISTRY", (data / "registry").c_str(), 1);
        dmVeltraneCommon = new TdmVeltraneCommon(&application);
        auto connection = std::make_shared<testsupport::MariaDBConnection>(settings, settings.database);
        connection->Connect();
        GlobalConnection = connection;
        main = new TfmMain(&application);
        main->Show();
    }
    void TearDown() override {
        // If SetUp ended early, main is still null and the delete does nothing.
        delete main;
        unsetenv("XDG_DATA_HOME");
        unsetenv("VELTRANE_REGISTRY");
        std::filesystem::remove_all(data);
        HelpFolderTest::TearDown();
    }

    std::string Heading() const {
        const std::string text = main->HelpSystem().frmWebBrowser->WebBrowser->DocumentText();
        return text.substr(0, text.find('\n'));
    }

    ui::TApplication application;
    testsupport::ServerSettings settings;
    std::filesystem::path data;
    TfmMain* main = nullptr;
    // No help folder at all, as in a new user's home.
    bool freshHome = false;
};

TEST_F(HelpMainWindowTest, CtrlHShowsTheManualAndF1LooksUpTheWordAtTheCaret) {
    ui::TCustomForm* manual = ui::GetParentForm(&main->HelpSystem());
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->Caption(), "MySQL Reference Manual");
    EXPECT_FALSE(manual->Visible());
    EXPECT_EQ(main->Action("aSyntaxHelp").ShortCut(), ui::TextToShortCut("Ctrl+H"));
    main->Action("aSyntaxHelp").Execute();
    EXPECT_TRUE(manual->Visible());
    EXPECT_EQ(Heading(), "Contents");

    manual->Hide();
    main->Widget()->activateWindow();
    TfrmCodeEditor& editor = *main->EditorOfTab(0);
    editor.SetText(u"BEGIN\n  SELECT CONCAT('a', 'b');\nEND");
    editor.TextEditor().SetCaretPos(12, 2);
    editor.FocusEditor();
    uitest::ProcessEvents();
    main->Action("aTopicSearch").Execute();
    EXPECT_TRUE(manual->Visible());
    EXPECT_EQ(Heading(), "CONCAT");

    // The page is put back to the contents and the caret stays on CONCAT, so a lookup that ignored
    // the focus would change the heading.
    main->HelpSystem().ShowContents(false);
    main->SchemaBrowser().FocusTree();
    uitest::ProcessEvents();
    main->Action("aTopicSearch").Execute();
    EXPECT_EQ(Heading(), "Contents") << "F1 outside an editor does nothing";
}

// A new user's home has no copy of the help: its first open copies the server's, the progress below
// the page meanwhile, and shows the contents, not the error page.
class HelpFirstOpenTest : public HelpMainWindowTest {
protected:
    // The constructor runs before SetUp, which reads the flag to decide whether to write a help
    // folder.
    HelpFirstOpenTest() { freshHome = true; }
};

TEST_F(HelpFirstOpenTest, TheFirstOpenCopiesTheServersHelpShowingProgressAndThenItsContents) {
    TfrmHelpSystem& help = main->HelpSystem();
    std::vector<std::string> progress;
    // Each run posts itself again and so samples the caption whenever the copying lets posted
    // calls through. The first run that finds the panel hidden ends the chain.
    std::function<void()> watch = [&] {
        if (!help.pnlProgress->Visible()) return;
        // Nothing counted yet while the keywords and categories are read.
        if (!help.laProgress->Caption().empty()) progress.push_back(help.laProgress->Caption());
        if (progress.size() == 100)
            help.Widget()->grab().save(testsupport::ScreenshotPath("help-first-open-copying.png"));
        ui::PostCall(&progress, watch);
    };
    // Posted before the action, because Execute returns only when the copy is finished.
    ui::PostCall(&progress, watch);
    // The watch refers to local variables, so no call may stay posted once they are gone. This
    // also covers an ASSERT that leaves the test early.
    const rtl::ScopeExit stopWatching([&] { ui::CancelPostedCalls(&progress); });
    main->Action("aSyntaxHelp").Execute();

    EXPECT_EQ(Heading(), "Contents");
    EXPECT_TRUE(HelpFilesCopied(folder));
    EXPECT_FALSE(help.pnlProgress->Visible());
    // An ASSERT, since front() and back() below need a filled vector.
    ASSERT_GT(progress.size(), 2u) << "the progress was shown while the topics were written";
    // The total is whatever the server has: "Topics: 40/650" gives "650", so the first caption
    // must be "Topics: 0/650" and "Topics: 650/650" must appear too.
    const std::string count = progress.back().substr(progress.back().find('/') + 1);
    EXPECT_EQ(progress.front(), "Topics: 0/" + count);
    EXPECT_NE(count, "0");
    EXPECT_THAT(progress, ::testing::Contains("Topics: " + count + "/" + count));
    main->HelpSystem().Widget()->grab().save(testsupport::ScreenshotPath("help-first-open.png"));

    // Opened again, the copy is read, not made anew.
    ui::GetParentForm(&help)->Hide();
    progress.clear();
    // The chain ended when the panel was hidden, so it has to be started anew.
    ui::PostCall(&progress, watch);
    main->Action("aSyntaxHelp").Execute();
    // Gives the posted watch its turn if Execute did not, or the empty list would prove nothing.
    uitest::ProcessEvents();
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(Heading(), "Contents");
}

} // namespace
} // namespace app
