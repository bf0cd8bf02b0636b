/*
 * Checks that form fields, named values and window placement survive a trip through a registry or
 * INI file, and that size limits act on a live window. The fixture's StoreFolder points
 * VELTRANE_REGISTRY at a file in a temporary folder before a test body runs. TfmConnection joins
 * five fields to a recording storage: showing the form restores them and closing it saves them,
 * after which the tests read the store back through Stored or a second form. The placement tests
 * use TFormPlacement directly and ask the window by message which limits and hit areas it reports.
 */
#include "imaging/uPlacemnt.h"

#include "imaging/uAppUtils.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Settings.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/ListControls.h"
#include "support/UiTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace imaging {
namespace {

namespace fs = std::filesystem;

// The store a test writes: a registry file and an INI file of its own.
class StoreFolder {
public:
    StoreFolder() {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, so the folder is emptied before each use.
        folder_ = fs::temp_directory_path() / ("veltrane-formstorage-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        setenv("VELTRANE_REGISTRY", Registry().c_str(), 1);
    }
    ~StoreFolder() {
        unsetenv("VELTRANE_REGISTRY");
        // The overload taking an error code reports a failed removal instead of throwing, which
        // inside a destructor would end the program.
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    std::string Registry() const { return (folder_ / "registry").string(); }
    std::string Ini() const { return (folder_ / "form.ini").string(); }

private:
    fs::path folder_;
};

// A form storage that notes the names it writes, in order, and what the store held at the first one.
class TRecordingStorage : public TFormStorage {
public:
    using TFormStorage::TFormStorage;
    std::vector<std::string> written;
    std::string formVersionBeforeFields;

    void WriteStoreString(const std::string& section, const std::string& name,
                          const std::string& value) override {
        // Only the first write looks at the store, and it does so before passing the value on.
        // What it finds therefore shows whether FormVersion was already there ahead of the fields.
        if (written.empty())
            formVersionBeforeFields =
                rtl::TRegIniFile(DefaultRegistryKey()).ReadString(section, "FormVersion", "<none>");
        written.push_back(name);
        TFormStorage::WriteStoreString(section, name, value);
    }
};

// The connection dialog's fields and their storage, built as the application builds it.
class TfmConnection : public ui::TForm {
public:
    ui::TComboBox* edDatabase;
    ui::TEdit* edHost;
    ui::TEdit* edLogin;
    ui::TEdit* edPort;
    ui::TEdit* edPassword;
    TRecordingStorage* storage;
    std::string restoredPassword = "<not restored>";

    explicit TfmConnection(int version = 0) : TForm(nullptr) {
        BeginLoading();
        edDatabase = Field<ui::TComboBox>("edDatabase");
        edHost = Field<ui::TEdit>("edHost");
        edLogin = Field<ui::TEdit>("edLogin");
        edPort = Field<ui::TEdit>("edPort");
        edPassword = Field<ui::TEdit>("edPassword");
        storage = new TRecordingStorage(this);
        storage->SetIniSection("Connection");
        storage->SetUseRegistry(true);
        // With no options the storage leaves window placement out, so only the listed fields and
        // the stored values are kept.
        storage->SetOptions({});
        storage->SetVersion(version);
        // Each line names a control and its property. The store uses the same name with an
        // underscore for the dot, so edHost.Text is kept as edHost_Text.
        storage->StoredProps().SetText("edDatabase.Text\nedHost.Text\nedLogin.Text\nedPort.Text");
        TStoredValue* password = storage->StoredValues().Add();
        password->SetName("Password");
        password->Value = "";
        // The "pw:" prefix shows that the stored text really went through this handler and not
        // straight from Value.
        password->OnSave = [this](TStoredValue*, rtl::Variant& value) { value = "pw:" + edPassword->Text(); };
        password->OnRestore = [this](TStoredValue*, rtl::Variant& value) {
            restoredPassword = value.AsString();
            // Takes the text after the first colon. Without a colon, find returns npos, adding 1
            // wraps to 0, and the whole text is used, so an empty value gives an empty password.
            edPassword->SetText(restoredPassword.substr(restoredPassword.find(':') + 1));
        };
        EndLoading();
    }
    // The framework fires OnDestroy after this class's part is gone; the handlers use its fields, so
    // fire it while they exist.
    ~TfmConnection() override {
        // Exchanging the handler for an empty one before the call keeps the base class from firing
        // it a second time.
        if (auto destroy = std::exchange(OnDestroy, nullptr)) destroy(this);
    }

private:
    template <class Control>
    Control* Field(const char* name) {
        auto* field = new Control(this);
        // The name must match the one in the StoredProps lines, since "edHost.Text" refers to the
        // control by it.
        field->SetName(name);
        field->SetParent(this);
        return field;
    }
};

class FormStorageTest : public uitest::UiTest {
protected:
    // As a fixture member it outlives the forms declared in a test body, so a form that saves
    // while being destroyed still finds the registry file.
    StoreFolder folder;

    static std::string Key() { return DefaultRegistryKey() + "\\Connection"; }
    std::string Stored(const std::string& name) {
        rtl::TSettings settings(folder.Registry());
        if (!settings.OpenKey(Key(), false)) return "<no key>";
        return settings.ValueExists(name) ? settings.ReadString(name) : "<none>";
    }
    static void ShowAndClose(TfmConnection& form) {
        form.Show();
        form.Close();
    }
};

TEST_F(FormStorageTest, TheConnectionDialogKeepsItsFieldsUnderTheProgramsKey) {
    EXPECT_EQ(DefaultRegistryKey(), "Software\\test_imaging");
    {
        TfmConnection form;
        form.Show();
        EXPECT_EQ(form.restoredPassword, ""); // nothing stored yet: the value's own empty text
        form.edDatabase->SetText(" test\t");
        form.edHost->SetText("  127.0.0.1 ");
        form.edLogin->SetText("root");
        form.edPort->SetText("3306\n");
        form.edPassword->SetText("secret");
        form.Close(); // OK or Cancel alike
        EXPECT_EQ(form.storage->formVersionBeforeFields, "0");
        // The fields come in the order of the StoredProps lines, with the stored value last.
        // FormVersion is missing from the list because it does not pass through WriteStoreString.
        EXPECT_EQ(form.storage->written,
                  (std::vector<std::string>{"edDatabase_Text", "edHost_Text", "edLogin_Text", "edPort_Text",
                                            "Password"}));
    }
    EXPECT_EQ(Stored("FormVersion"), "0");
    EXPECT_EQ(Stored("edDatabase_Text"), "test");
    EXPECT_EQ(Stored("edHost_Text"), "127.0.0.1");
    EXPECT_EQ(Stored("edPort_Text"), "3306");
    EXPECT_EQ(Stored("Password"), "pw:secret");
    EXPECT_EQ(Stored("Flags"), "<none>"); // no placement without options

    // The first form is gone by now, so this one can get its texts only from the store. The
    // handler receives the password with its prefix, and the field shows it without.
    TfmConnection again;
    again.Show();
    EXPECT_EQ(again.edHost->Text(), "127.0.0.1");
    EXPECT_EQ(again.edLogin->Text(), "root");
    EXPECT_EQ(again.edDatabase->Text(), "test");
    EXPECT_EQ(again.restoredPassword, "pw:secret");
    EXPECT_EQ(again.edPassword->Text(), "secret");
}

TEST_F(FormStorageTest, AnOlderFormVersionRestoresNothingAndIsReplacedOnClose) {
    {
        rtl::TRegIniFile store(DefaultRegistryKey());
        store.WriteString("Connection", "FormVersion", "2");
        store.WriteString("Connection", "edHost_Text", "old-host");
    }
    // The store holds version 2 and this form asks for 3, so showing it leaves the field alone and
    // does not call OnRestore. Closing still saves, which replaces both the version and the old
    // host.
    TfmConnection form(3);
    form.edHost->SetText("default-host");
    form.Show();
    EXPECT_EQ(form.edHost->Text(), "default-host");
    EXPECT_EQ(form.restoredPassword, "<not restored>");
    form.Close();
    EXPECT_EQ(Stored("FormVersion"), "3");
    EXPECT_EQ(Stored("edHost_Text"), "default-host");
}

TEST_F(FormStorageTest, NothingIsSavedBeforeARestore) {
    TfmConnection form;
    form.edHost->SetText("never shown");
    // The form was not shown, so nothing has been restored, and the save must write nothing at
    // all: even the section's key is absent afterwards.
    form.storage->SaveFormState();
    EXPECT_EQ(Stored("edHost_Text"), "<no key>");
}

TEST_F(FormStorageTest, AFormDestroyedWithoutClosingSavesOnce) {
    {
        TfmConnection form;
        form.Show();
        // Leaving the block without Close runs the form's destructor, whose OnDestroy call saves
        // the fields while the controls still exist.
        form.edLogin->SetText("admin");
    }
    EXPECT_EQ(Stored("edLogin_Text"), "admin");
}

TEST_F(FormStorageTest, StoredValuesRefuseDuplicateNamesAndDisguiseWithAKey) {
    TfmConnection form;
    TStoredValue* other = form.storage->StoredValues().Add();
    // The inner catch checks the message and then rethrows, so that EXPECT_THROW can check the
    // type. "PASSWORD" clashes with "Password" because names are compared without regard to case.
    EXPECT_THROW(
        {
            try {
                other->SetName("PASSWORD");
            } catch (const rtl::Exception& e) {
                EXPECT_STREQ(e.what(), "String list does not allow duplicates");
                throw;
            }
        },
        rtl::Exception);
    // The refused name leaves the old, empty one in place, and DisplayName falls back to the class
    // name.
    EXPECT_EQ(other->Name(), "");
    EXPECT_EQ(other->DisplayName(), "TStoredValue");
    other->SetName("Secret");
    other->KeyString = "k";
    other->Value = "\x0b";
    form.Show();
    form.Close();
    // The value byte 0x0B and the key byte 'k', 0x6B, give 0x60 by exclusive or, and the result is
    // stored as the hex text "60".
    EXPECT_EQ(Stored("Secret"), "60");
    // Clearing the value in memory makes sure that what the second Show brings back was read from
    // the store and decoded with the key.
    other->Value = "";
    form.Show();
    EXPECT_EQ(other->Value.AsString(), "\x0b");
}

TEST_F(FormStorageTest, AnIniFileKeepsQuotedValuesWhereTheRegistryTakesThemAsTheyAre) {
    rtl::TIniFile ini(folder.Ini());
    rtl::TRegIniFile reg("Software\\QuoteTest");
    for (const std::string value : {"\"quoted\"", "'single'", "'mixed\""}) {
        StoreWriteString(&ini, "S", "V", value);
        StoreWriteString(&reg, "S", "V", value);
        EXPECT_EQ(StoreReadString(&ini, "S", "V", ""), value);
        EXPECT_EQ(StoreReadString(&reg, "S", "V", ""), value);
    }
    // Reads the raw file, because StoreReadString would hide any added quotes. The INI object is
    // still alive, so this also relies on each write reaching the file at once.
    std::ifstream file(folder.Ini());
    std::stringstream text;
    text << file.rdbuf();
    // The last value of the loop starts with a single quote and ends with a double one. They do
    // not form a pair, so it is written without extra quotes.
    EXPECT_EQ(text.str(), "[S]\nV='mixed\"\n\n");
    StoreWriteString(&ini, "S", "V", "\"quoted\"");
    std::ifstream again(folder.Ini());
    std::stringstream quoted;
    quoted << again.rdbuf();
    // A value already enclosed in a matching pair gets a second pair around it, so that reading
    // can take one off and still return the value's own quotes.
    EXPECT_EQ(quoted.str(), "[S]\nV=\"\"quoted\"\"\n\n");
}

TEST_F(FormStorageTest, StoresAnswerDefaultsAndEraseWholeSections) {
    rtl::TRegIniFile reg("Software\\Erase");
    rtl::TIniFile ini(folder.Ini());
    // Both stores run the same steps through their common base class, so they must agree on
    // defaults, on true being kept as "1" and on erasing.
    for (rtl::TCustomIniFile* store : std::initializer_list<rtl::TCustomIniFile*>{&reg, &ini}) {
        store->WriteInteger("A", "N", 42);
        store->WriteBool("A", "B", true);
        store->WriteString("A", "T", "x");
        EXPECT_EQ(store->ReadInteger("A", "N", 0), 42);
        EXPECT_EQ(store->ReadString("A", "B", ""), "1");
        EXPECT_EQ(store->ReadInteger("A", "T", 7), 7); // not a number
        EXPECT_EQ(store->ReadString("A", "Missing", "def"), "def");
        store->EraseSection("A");
        // The default -1 differs from the 42 written above, so getting it back proves that the
        // entry is gone.
        EXPECT_EQ(store->ReadInteger("A", "N", -1), -1);
    }
}

TEST_F(FormStorageTest, DefaultSectionsAndNames) {
    // The class name matters here: it becomes the default section name.
    class TfmExample : public ui::TForm {
    public:
        using TForm::TForm;
    } form(nullptr);
    TFormPlacement placement(&form);
    EXPECT_EQ(placement.IniSection(), "TfmExample");
    EXPECT_EQ(placement.Options(), (TPlacementOptions{fpState, fpPosition}));
    data::TComponent plain(nullptr);
    EXPECT_EQ(TFormPlacement(&plain).Options(), TPlacementOptions{});
    EXPECT_EQ(DefaultIniFileName(), "test_imaging.INI");
    RegistryKeyPrefix = "Vendor";
    EXPECT_EQ(DefaultRegistryKey(), "Software\\Vendor\\test_imaging");
    // The prefix is shared by the whole program. Left set, it would change the default key that
    // other tests rely on.
    RegistryKeyPrefix.clear();
    EXPECT_TRUE(HasFourDigitYear("dd.mm.yyyy"));
    EXPECT_FALSE(HasFourDigitYear("d/M/yy"));
}

TEST_F(FormStorageTest, PlacementRoundTripsTheNormalRectangle) {
    {
        ui::TForm form(nullptr);
        form.SetName("fmPlaced");
        TFormPlacement placement(&form);
        placement.SetIniFileName(folder.Ini());
        form.SetBounds(40, 50, 300, 200);
        form.Show();
        // A restore has to come first even though the file is still empty, because a save without
        // one writes nothing.
        placement.RestoreFormState();
        placement.SaveFormState();
    }
    rtl::TIniFile ini(folder.Ini());
    // SetBounds takes left, top, width and height, while the store keeps the four edges: 40 + 300
    // = 340 and 50 + 200 = 250. The section is the class name, not the form's name "fmPlaced".
    EXPECT_EQ(ini.ReadString("TForm", "NormPos", ""), "40,50,340,250");
    EXPECT_EQ(ini.ReadString("TForm", ScreenSizeName("NormPos"), ""), "40,50,340,250");
    EXPECT_EQ(ini.ReadString("TForm", "ShowCmd", ""), "1");

    // This form is given no bounds of its own. Being of the same class it reads the same section,
    // so 40 and 300 must come from the file.
    ui::TForm form(nullptr);
    TFormPlacement placement(&form);
    placement.SetIniFileName(folder.Ini());
    form.Show();
    placement.RestoreFormState();
    EXPECT_EQ(form.BoundsRect().Left, 40);
    EXPECT_EQ(form.Width(), 300);
}

} // namespace
} // namespace imaging

namespace imaging {
namespace {

// Fills in limits as the system would, with minimum 0 and maximum 5000, and lets the form's
// handlers change them. A member that comes back unchanged was not limited. The structure is
// passed by address, so it must live until Perform returns.
ui::TMinMaxInfo AskLimits(ui::TForm& form) {
    ui::TMinMaxInfo info{};
    info.MaxTrackSize = {5000, 5000};
    form.Perform(ui::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    return info;
}

TEST_F(FormStorageTest, SizeLimitsAndPreventResizeAnswerTheLimitsMessage) {
    ui::TForm form(nullptr);
    TFormPlacement placement(&form);
    form.SetBounds(0, 0, 320, 240);
    form.Show();
    EXPECT_EQ(AskLimits(form).MinTrackSize.X, 0); // no hook without limits

    placement.MinMaxInfo()->Set(TWinMinMaxInfo::MinTrackWidth, 200);
    ui::TMinMaxInfo limited = AskLimits(form);
    EXPECT_EQ(limited.MinTrackSize.X, 200);
    EXPECT_EQ(limited.MaxTrackSize.X, 5000); // a zero member keeps the system's value

    // Preventing resize makes the current size, 320 by 240, both the smallest and the largest, and
    // so overrides the minimum width of 200.
    placement.SetPreventResize(true);
    ui::TMinMaxInfo fixed = AskLimits(form);
    EXPECT_EQ(fixed.MinTrackSize.X, 320);
    EXPECT_EQ(fixed.MaxTrackSize.Y, 240);

    placement.MinMaxInfo()->Set(TWinMinMaxInfo::MinTrackWidth, 0);
    placement.SetPreventResize(false);
    EXPECT_EQ(AskLimits(form).MaxTrackSize.X, 5000);
}

TEST_F(FormStorageTest, PreventResizeTakesTheSizingBordersAndTheMaximiseButton) {
    ui::TForm form(nullptr);
    TFormPlacement placement(&form);
    form.SetBounds(10, 10, 320, 240);
    form.Show();
    // The pointer is fetched once and used to the end, so changing the window flags must keep the
    // same QWidget.
    QWidget* window = form.Widget();
    auto hitAt = [&](int x, int y) { return form.Perform(ui::WM_NCHITTEST, 0, ui::PointToLParam({x, y})); };
    // The form covers x from 10 to 329 and y from 10 to 249, so (329, 249) is its last pixel at
    // the bottom right and (10, 100) lies on its left edge.
    EXPECT_EQ(hitAt(329, 249), ui::HTBOTTOMRIGHT);
    EXPECT_EQ(hitAt(10, 100), ui::HTLEFT);
    EXPECT_EQ(hitAt(100, 100), ui::HTCLIENT);
    EXPECT_LT(window->minimumWidth(), window->maximumWidth());

    placement.SetPreventResize(true);
    EXPECT_EQ(hitAt(329, 249), ui::HTNOWHERE);
    EXPECT_EQ(hitAt(100, 100), ui::HTCLIENT);
    // Qt hides a widget when its window flags are changed, so the form has to be shown again
    // afterwards.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // CustomizeWindowHint turns off the default title bar hints, so the close button has to be
    // asked for explicitly while the maximise button is left out.
    EXPECT_TRUE(window->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);

    placement.SetPreventResize(false);
    EXPECT_EQ(hitAt(329, 249), ui::HTBOTTOMRIGHT);
    EXPECT_FALSE(window->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_LT(window->minimumWidth(), window->maximumWidth());
}

} // namespace
} // namespace imaging
