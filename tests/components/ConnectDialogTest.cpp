/*
 * Exercises the connect dialog without a window: a hook set through SetConnectDialogHook plays the
 * user, changes the login on the connection and accepts or refuses it. The fixture points
 * VELTRANE_REGISTRY at a temporary folder, so Store can plant a saved login or history before
 * Execute runs, and StoredServers can show what the run left behind. The hook, the application
 * name and the environment variable belong to the whole process, so TearDown resets them for the
 * next test. The tests at the end work on the settings store itself.
 */
#include "components/uConnectDialog.h"
#include "components/uMyConnection.h"
#include "dataaccess/store/uDAError.h"
#include "dataaccess/store/uData.h"
#include "platform/data/DataError.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Settings.h"
#include "platform/rtl/StringList.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace components {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Ends in a backslash because the dialog's paths continue it directly, as in kKeyPath + "Connect".
const std::string kKeyPath = "Software\\Veltrane\\";

// Makes the two path getters callable from the tests, which need them to plant and read back
// settings under the keys the dialog itself uses.
class TTestConnectDialog : public TCustomConnectDialog {
public:
    using TCustomConnectDialog::GetLoginKeyPath;
    using TCustomConnectDialog::GetServerListKeyPath;
    using TCustomConnectDialog::TCustomConnectDialog;

    // Read through GetKeyPath at call time, so a test can move the dialog to another key after
    // constructing it.
    std::string keyPath = kKeyPath;

protected:
    std::string GetKeyPath() const override { return keyPath; }
};

// An enumerator that offers fixed servers.
class TFixedEnumerator : public TCRServerEnumerator {
public:
    void GetServerList(rtl::TStringList& list) override {
        // Without this, a second call with the same list would give four entries, not two.
        list.Clear();
        for (const char* server : {"e1", "e2"})
            list.Add(server);
    }
};

// Supplies the fixed enumerator and counts how often one is made, which shows whether the dialog
// keeps it between calls.
class TEnumeratingDialog : public TTestConnectDialog {
public:
    using TTestConnectDialog::TTestConnectDialog;
    int created = 0;

protected:
    std::unique_ptr<TCRServerEnumerator> CreateServerEnumerator() override {
        ++created;
        return std::make_unique<TFixedEnumerator>();
    }
    bool IsOwnServerEnumerator(const TCRServerEnumerator& e) const override {
        // Goes by dynamic type, so it accepts what CreateServerEnumerator makes and refuses a
        // plain TCRServerEnumerator.
        return dynamic_cast<const TFixedEnumerator*>(&e) != nullptr;
    }
};

// The user's settings in a folder of the test's own; the dialog hook and application name are
// cleared afterwards.
class ConnectDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the path has to sit in a writable string; it
        // becomes the folder once the call has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "ConnectDialogTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Copied before setenv, which may invalidate the pointer getenv returned. An empty
        // optional means the variable was not set, so TearDown removes it instead of setting it to
        // an empty string.
        if (const char* old = std::getenv("VELTRANE_REGISTRY")) saved = old;
        setenv("VELTRANE_REGISTRY", (folder / "registry").c_str(), 1);
        // This name becomes the last part of the login key, as in Connect\veltrane.
        dataaccess::ApplicationNameHook = [] { return std::string("veltrane"); };
        connection.SetUsername("ann");
        connection.SetPassword("secret");
        connection.SetServer("host-a");
        dialog.SetConnection(&connection);
    }
    void TearDown() override {
        SetConnectDialogHook({});
        dataaccess::ApplicationNameHook = nullptr;
        if (saved)
            setenv("VELTRANE_REGISTRY", saved->c_str(), 1);
        else
            unsetenv("VELTRANE_REGISTRY");
        std::filesystem::remove_all(folder);
    }

    // Adds or overwrites the named values and leaves the key's other values alone. ASSERT_TRUE
    // needs a void function, and a failure there ends Store but not the test that called it.
    void Store(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values) {
        rtl::TSettings settings;
        ASSERT_TRUE(settings.OpenKey(key, true));
        for (const auto& [name, value] : values)
            settings.WriteString(name, value);
    }
    // Reads Server 1, Server 2 and so on up to the first gap, so entries 1 and 3 would give just
    // the first. The key is opened without creating it; a missing key gives an empty list.
    std::vector<std::string> StoredServers(const std::string& key) {
        rtl::TSettings settings;
        std::vector<std::string> out;
        if (!settings.OpenKey(key, false)) return out;
        for (int i = 1; settings.ValueExists("Server " + std::to_string(i)); ++i)
            out.push_back(settings.ReadString("Server " + std::to_string(i)));
        return out;
    }
    std::vector<std::string> Login() {
        return {connection.Username(), connection.Password(), connection.Server()};
    }

    std::filesystem::path folder;
    std::optional<std::string> saved;
    // Declared before the dialog that points to it, so it is destroyed after that dialog.
    TMyConnection connection;
    TTestConnectDialog dialog;
};

TEST_F(ConnectDialogTest, AConnectAsksTheDialogOnlyWithAClassAndLoginPrompt) {
    connection.SetServer("127.0.0.1");
    connection.SetPort(1); // nothing listens: a connect that reaches the server fails at once
    int asked = 0;
    SetConnectDialogHook([&](TCustomConnectDialog& d) {
        ++asked;
        EXPECT_EQ(d.Connection(), &connection);
        return false;
    });
    // An assigned dialog is not enough: while DefaultConnectDialogClass is empty, the connect
    // passes it by and fails at the closed port, hence EDAError with asked still 0.
    auto assigned = std::make_unique<TTestConnectDialog>();
    connection.SetConnectDialog(assigned.get());
    EXPECT_EQ(assigned->Connection(), &connection);

    // MySQL connections have no dialog class unless a dialog unit installs one.
    EXPECT_THROW(connection.Connect(), dataaccess::EDAError);
    EXPECT_EQ(asked, 0);

    DefaultConnectDialogClass = [] { return std::make_unique<TTestConnectDialog>(); };
    // TearDown does not reset this global, so the guard does, even when the test leaves early.
    const rtl::ScopeExit uninstall([] { DefaultConnectDialogClass = nullptr; });
    EXPECT_THROW(connection.Connect(), data::EAbort); // the user cancelled: a silent abort
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(connection.Connected());

    // A stored form's connect waits for the end of loading; refused then, it is an error.
    connection.BeginLoading();
    connection.Connect();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(testsupport::ErrorOf([&] { connection.EndLoading(); }),
              "EDatabaseError: Cannot connect to database");
    EXPECT_EQ(asked, 2);

    assigned.reset(); // the connection lets go of a dialog that goes away
    EXPECT_EQ(connection.ConnectDialog(), nullptr);
    EXPECT_THROW(connection.Connect(), data::EAbort); // now a dialog of the class asks
    EXPECT_EQ(asked, 3);

    // Without the prompt the connect goes straight to the closed port: EDAError instead of EAbort,
    // and asked stays at 3.
    connection.SetLoginPrompt(false);
    EXPECT_THROW(connection.Connect(), dataaccess::EDAError);
    EXPECT_EQ(asked, 3);
}

TEST_F(ConnectDialogTest, StartsWithTheEnglishCaptionsAndItsDefaults) {
    EXPECT_EQ(dialog.LabelSet(), 1);
    EXPECT_EQ(dialog.Caption, "Connect");
    EXPECT_EQ(dialog.CancelButton, "Cancel");
    EXPECT_EQ(dialog.Retries(), 3);
    EXPECT_TRUE(dialog.StoreLogInfo());
    EXPECT_TRUE(dialog.HistoryOnly());
    EXPECT_FALSE(dialog.SavePassword());
    // The history path has no application name but the login path does, so applications with the
    // same key path share their servers while each keeps its own login.
    EXPECT_EQ(dialog.GetServerListKeyPath(), kKeyPath + "Connect");
    EXPECT_EQ(dialog.GetLoginKeyPath(), kKeyPath + "Connect\\veltrane");
}

TEST_F(ConnectDialogTest, WithoutAHookTheDialogAnswersFalseAndKeepsTheLogin) {
    // Differs from the connection's login, so a stored value left on the connection after the
    // refusal would show.
    Store(dialog.GetLoginKeyPath(), {{"Username", "bob"}, {"Server", "host-b"}});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_THAT(Login(), ElementsAre("ann", "secret", "host-a"));
    // Nothing was written back.
    EXPECT_TRUE(StoredServers(dialog.GetServerListKeyPath()).empty());
}

TEST_F(ConnectDialogTest, TheHookSeesTheStoredLoginWithoutThePassword) {
    Store(dialog.GetLoginKeyPath(), {{"Username", "bob"}, {"Server", "host-b"}});
    std::vector<std::string> seen;
    SetConnectDialogHook([&](TCustomConnectDialog& d) {
        seen = {d.Connection()->Username(), d.Connection()->Password(), d.Connection()->Server()};
        d.Connection()->SetPassword("typed");
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    // The stored user and server replace ann and host-a, and the old "secret" is not offered along
    // with them.
    EXPECT_THAT(seen, ElementsAre("bob", "", "host-b"));
    EXPECT_THAT(Login(), ElementsAre("bob", "typed", "host-b"));
    rtl::TSettings settings;
    ASSERT_TRUE(settings.OpenKey(dialog.GetLoginKeyPath(), false));
    EXPECT_FALSE(settings.ValueExists("Password"));

    // A refusing or failing dialog puts everything back.
    SetConnectDialogHook([](TCustomConnectDialog& d) -> bool {
        // Changed before the throw, so that a login not put back would show as "elsewhere".
        d.Connection()->SetServer("elsewhere");
        throw rtl::Exception("window failed");
    });
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { dialog.Execute(); }), "window failed");
    EXPECT_THAT(Login(), ElementsAre("bob", "typed", "host-b"));
}

TEST_F(ConnectDialogTest, SavePasswordKeepsItForTheSameUserOnly) {
    dialog.SetSavePassword(true);
    // Accepts exactly when a password is offered, so Execute's result tells whether there was one.
    SetConnectDialogHook([](TCustomConnectDialog& d) { return !d.Connection()->Password().empty(); });
    EXPECT_TRUE(dialog.Execute());
    // Replaces just the user name; the password saved for ann by the first run stays in the key,
    // yet must not be offered for carl.
    Store(dialog.GetLoginKeyPath(), {{"Username", "carl"}});
    EXPECT_FALSE(dialog.Execute());
}

TEST_F(ConnectDialogTest, AnAcceptedServerMovesToTheTopOfTheHistory) {
    struct Case {
        const char* server;
        std::vector<std::string> after;
    };
    // Each case starts from A, B. Servers match without regard to case and the newly typed
    // spelling wins: "a" drops "A" and goes on top, giving a, B, while the unknown "E" pushes both
    // down.
    const Case cases[] = {
        {"b", {"b", "A"}},
        {"E", {"E", "A", "B"}},
        {"a", {"a", "B"}},
    };
    for (const Case& c : cases) {
        rtl::TSettings settings;
        ASSERT_TRUE(settings.OpenKey(dialog.GetServerListKeyPath(), true));
        // The "E" case leaves three entries. Without the deletion its Server 3 would survive, and
        // the next case would start from A, B, B.
        for (int i = 1; i <= 3; ++i)
            settings.DeleteValue("Server " + std::to_string(i));
        Store(dialog.GetServerListKeyPath(), {{"Server 1", "A"}, {"Server 2", "B"}});
        SetConnectDialogHook([&](TCustomConnectDialog& d) {
            d.Connection()->SetServer(c.server);
            return true;
        });
        EXPECT_TRUE(dialog.Execute());
        EXPECT_EQ(StoredServers(dialog.GetServerListKeyPath()), c.after) << c.server;
    }
}

TEST_F(ConnectDialogTest, HistoryOfTheOlderVendorIsReadButWrittenUnderTheCurrentName) {
    dialog.keyPath = "Software\\Vazozi\\Veltrane\\";
    std::string older = dialog.GetServerListKeyPath();
    older.replace(older.find("Vazozi"), 6, "VezoRav");
    Store(older, {{"Server 1", "old1"}, {"Server 2", "old2"}});
    rtl::TStringList list;
    // Must be gone afterwards: the list is replaced, not extended, so the count is 2 and not 3.
    list.Add("untouched");
    dialog.GetServerList(list);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "old2");

    SetConnectDialogHook([](TCustomConnectDialog&) { return true; });
    EXPECT_TRUE(dialog.Execute());
    // The accepted host-a takes the first place and the two older entries move to 2 and 3 under
    // the current key.
    EXPECT_THAT(StoredServers(dialog.GetServerListKeyPath()), ElementsAre("host-a", "old1", "old2"));
    EXPECT_THAT(StoredServers(older), ElementsAre("old1", "old2"));
}

TEST_F(ConnectDialogTest, NoHistoryIsKeptWithoutStoreLogInfo) {
    dialog.SetStoreLogInfo(false);
    Store(dialog.GetLoginKeyPath(), {{"Username", "bob"}});
    // Accepts only if the stored bob was ignored and the connection's own user is still there.
    SetConnectDialogHook([](TCustomConnectDialog& d) { return d.Connection()->Username() == "ann"; });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(connection.Password(), "secret");
    EXPECT_TRUE(StoredServers(dialog.GetServerListKeyPath()).empty());
}

TEST_F(ConnectDialogTest, ServerListAsksTheEnumeratorUnlessHistoryOnly) {
    rtl::TStringList list;
    dialog.SetHistoryOnly(false);
    // TTestConnectDialog supplies no enumerator of its own, so asking beyond the history is an
    // assertion failure.
    EXPECT_THAT(testsupport::ErrorOf([&] { dialog.GetServerList(list); }), StartsWith("EAssertionFailed"));

    TEnumeratingDialog enumerating;
    enumerating.SetHistoryOnly(false);
    enumerating.GetServerList(list);
    enumerating.GetServerList(list);
    // Two calls share one enumerator.
    EXPECT_EQ(enumerating.created, 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "e1");

    TCRServerEnumerator base;
    // The base class offers no servers but still empties the list, which held e1 and e2.
    base.GetServerList(list);
    EXPECT_EQ(list.Count(), 0);
    rtl::Variant value;
    // The base class knows no property 7, and the message starts with the number asked for.
    EXPECT_THAT(testsupport::ErrorOf([&] { base.GetProp(7, value); }), StartsWith("EAssertionFailed: 7"));
}

TEST_F(ConnectDialogTest, ExecuteNeedsAConnection) {
    TTestConnectDialog lonely;
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { lonely.Execute(); }), "Connection is not defined");
    {
        // Destroyed at the end of the block while the dialog still refers to it; the dialog must
        // drop the pointer rather than keep a dangling one.
        TMyConnection shortLived;
        lonely.SetConnection(&shortLived);
    }
    EXPECT_EQ(lonely.Connection(), nullptr);
}

TEST_F(ConnectDialogTest, LabelSetsLoadTheirCaptions) {
    dialog.SetLabelSet(7);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_THAT((std::vector<std::string>{dialog.Caption, dialog.UsernameLabel, dialog.PasswordLabel,
                                          dialog.ServerLabel, dialog.ConnectButton, dialog.CancelButton}),
                ElementsAreArray({"Соединение", "Имя", "Пароль", "Сервер", "Соединить", "Отмена"}));
    // Set 0 loads nothing, so the captions of set 7 stay.
    dialog.SetLabelSet(0);
    EXPECT_EQ(dialog.Caption, "Соединение");
    dialog.SetLabelSet(3);
    EXPECT_EQ(dialog.ServerLabel, "Host-Zeichenfolge");
    dialog.SetLabelSet(5);
    EXPECT_EQ(dialog.UsernameLabel, "Użytkownik");
    // An unknown number is kept as given, but the captions fall back to English.
    dialog.SetLabelSet(42);
    EXPECT_EQ(dialog.LabelSet(), 42);
    EXPECT_EQ(dialog.UsernameLabel, "User Name");
}

// ---- the settings store

TEST_F(ConnectDialogTest, SettingsKeepTypedValuesUnderCaseInsensitiveNames) {
    rtl::TSettings settings;
    EXPECT_EQ(settings.Path(), (folder / "registry").string());
    // Opening without the create flag fails on a missing key and must not leave one behind, which
    // the next line checks.
    EXPECT_FALSE(settings.OpenKey("Software\\X", false));
    EXPECT_FALSE(settings.KeyExists("Software\\X"));
    ASSERT_TRUE(settings.OpenKey("Software\\X", true));
    const std::string awkward = "a=b\\c\r\nd [e]";
    settings.WriteString("Name = odd\\", awkward);
    settings.WriteInteger("Count", -42);

    // A second object, so the values have to come from the store and not from the first object's
    // own state.
    rtl::TSettings again;
    ASSERT_TRUE(again.OpenKey("SOFTWARE\\x", false));
    EXPECT_TRUE(again.ValueExists("name = ODD\\"));
    EXPECT_EQ(again.ReadString("Name = odd\\"), awkward);
    EXPECT_EQ(again.ReadInteger("count"), -42);
    EXPECT_THROW(again.ReadString("Count"), rtl::ERegistryException) << "another type is an error";
    EXPECT_FALSE(again.ValueExists("missing"));
    EXPECT_TRUE(again.DeleteValue("COUNT"));
    // The result tells whether there was a value to delete, so the second attempt answers false.
    EXPECT_FALSE(again.DeleteValue("Count"));
    // Written by renaming a finished file into place: nothing else is left in the folder.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ConnectDialogTest, SettingsPathFollowsTheEnvironment) {
    // Takes away the fixture's override so that the default path is used; TearDown puts the
    // variable back as it was before the test.
    unsetenv("VELTRANE_REGISTRY");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate oldConfig, which afterwards serves just to tell whether
    // the variable was set.
    const std::string keep = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(rtl::DefaultSettingsPath(), (folder / "veltrane" / "registry").string());
    rtl::TSettings settings;
    // The veltrane folder does not exist yet, so creating the key has to create the folder as well
    // as the file.
    ASSERT_TRUE(settings.OpenKey("K", true));
    EXPECT_TRUE(std::filesystem::exists(folder / "veltrane" / "registry"));
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace components
