/*
 * Runs a login dialog around a window supplied by a process-wide hook. Execute remembers the
 * connection's login, fills in the stored one, calls the hook, and then either saves what the
 * connection holds or puts the old login back. The server history and the last login live under
 * separate settings keys, and reading falls back to an older key path while writing uses the
 * current one. The dialog does not own its connection; free notifications clear the pointer when
 * the connection goes first.
 */
#include "components/uConnectDialog.h"

#include "components/uDAConnection.h"
#include "dataaccess/store/uData.h"
#include "dataaccess/store/uDataUtils.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Settings.h"
#include "platform/rtl/StringList.h"

#include <array>
#include <mutex>
#include <strings.h>
#include <typeinfo>

namespace components {

namespace {

// Guards gHook, which may be set on one thread while a dialog starts on another.
std::mutex gHookLock;
TConnectDialogHook gHook;

// Returns a copy, so the lock is released before the hook runs. A hook may therefore stay open for
// long, or call SetConnectDialogHook itself, without blocking on this mutex.
TConnectDialogHook CurrentHook() {
    std::lock_guard lock(gHookLock);
    return gHook;
}

using TCaptions = std::array<const char*, 6>;

// Caption, user name, password, server, connect button, cancel button of each label set.
constexpr std::array<TCaptions, 8> kLabelSets = {{
    {"Connect", "User Name", "Password", "Server", "Connect", "Cancel"},
    {"Ouverture de session", "Nom utilisateur", "Mot de passe", "Serveur", "Ok", "Annuler"},
    {"Anmeldung", "Benutzername", "Kennwort", "Host-Zeichenfolge", "Ok", "Abbrechen"},
    {"Connessione", "Nome Utente", "Parola d'ordine", "Stringa Conn.Host", "Ok", "Elimina"},
    {"Rejestracja", "Użytkownik", "Hasło", "Opis hosta", "Ok", "Anuluj"},
    {"Iniciar Sessão", "Nome do Usuário", "Senha", "Servidor", "Ok", "Cancelar"},
    {"Соединение", "Имя", "Пароль", "Сервер", "Соединить", "Отмена"},
    {"Conectar", "Usuario", "Clave", "Cadena Conexión", "Ok", "Cancelar"},
}};

// The path under the older vendor name, or empty when `key` does not name the current one.
std::string OlderVendorKey(const std::string& key) {
    static const std::string current = "Vazozi";
    // Adding on the left keeps the unsigned arithmetic from wrapping: for a key of 4 characters
    // and a name of 6, 0 + 6 <= 4 fails at once, whereas 4 - 6 would be huge. Case is ignored, and
    // only the first match is replaced.
    for (size_t i = 0; i + current.size() <= key.size(); ++i)
        if (strncasecmp(key.c_str() + i, current.c_str(), current.size()) == 0)
            return key.substr(0, i) + "VezoRav" + key.substr(i + current.size());
    return {};
}

} // namespace

void SetConnectDialogHook(TConnectDialogHook hook) {
    std::lock_guard lock(gHookLock);
    gHook = std::move(hook);
}

// ---- TCRServerEnumerator

bool TCRServerEnumerator::SetProp(int prop, const rtl::Variant&) {
    RTL_ASSERT_MSG(false, rtl::Format("%d", prop).c_str());
    return false;
}

bool TCRServerEnumerator::GetProp(int prop, rtl::Variant&) {
    RTL_ASSERT_MSG(false, rtl::Format("%d", prop).c_str());
    return false;
}

void TCRServerEnumerator::GetServerList(rtl::TStringList& list) {
    list.Clear();
}

// ---- TCustomConnectDialog

TCustomConnectDialog::TCustomConnectDialog(data::TComponent* owner) : data::TComponent(owner) {
    // Called from a constructor, this runs the version of this class even when a derived dialog
    // overrides SetLabelSet.
    SetLabelSet(1);
}

TCustomConnectDialog::~TCustomConnectDialog() {
    // Unlinking ends the free notification both ways, so the connection showing this dialog is told here.
    if (connection_ && connection_->ConnectDialog() == this) connection_->SetConnectDialog(nullptr);
    SetConnection(nullptr);
}

// The pointer is not owned. Setting the same connection again returns early, and a former one is
// unregistered before the new one is registered, so at most one connection notifies this dialog on
// behalf of connection_.
void TCustomConnectDialog::SetConnection(TCustomDAConnection* value) {
    if (value == connection_) return;
    if (connection_) connection_->RemoveFreeNotification(this);
    connection_ = value;
    if (connection_) connection_->FreeNotification(this);
}

void TCustomConnectDialog::Notification(data::TComponent* component, data::TOperation operation) {
    data::TComponent::Notification(component, operation);
    // After this, Execute reports a missing connection instead of using a destroyed one.
    if (operation == data::opRemove && component == connection_) connection_ = nullptr;
}

void TCustomConnectDialog::SetLabelSet(uint8_t value) {
    labelSet_ = value;
    if (value == 0) return;
    // Set 3 reads index 2, the German captions. Set 9 is past the end and reads index 0, yet
    // LabelSet() still answers 9 because the number was stored unchanged.
    const TCaptions& captions = kLabelSets[value >= 1 && value <= kLabelSets.size() ? value - 1 : 0];
    Caption = captions[0];
    UsernameLabel = captions[1];
    PasswordLabel = captions[2];
    ServerLabel = captions[3];
    ConnectButton = captions[4];
    CancelButton = captions[5];
}

void TCustomConnectDialog::SetServerEnumerator(std::unique_ptr<TCRServerEnumerator> value) {
    if (value.get() == serverEnumerator_.get()) {
        (void)value.release(); // the same object: it is already ours
        return;
    }
    serverEnumerator_ = std::move(value);
}

std::unique_ptr<TCRServerEnumerator> TCustomConnectDialog::CreateServerEnumerator() {
    RTL_ASSERT_MSG(false, "Must be overrided");
    return std::make_unique<TCRServerEnumerator>();
}

bool TCustomConnectDialog::IsOwnServerEnumerator(const TCRServerEnumerator& enumerator) const {
    // Compares the exact dynamic type, so an enumerator derived from the base does not match. A
    // dialog with its own enumerator has to override this together with CreateServerEnumerator, or
    // GetServerList would replace that enumerator on each call that needs one.
    return typeid(enumerator) == typeid(TCRServerEnumerator);
}

// The application name makes the login separate for each program, while the server history one
// level up is shared by programs with the same prefix.
std::string TCustomConnectDialog::GetLoginKeyPath() const {
    return GetKeyPath() + "Connect\\" + dataaccess::GetApplicationName();
}

// Used for reading only. Saving opens the current path directly, so a login found under the older
// name is written back under the current one.
bool TCustomConnectDialog::OpenReadKey(rtl::TSettings& settings, const std::string& key) {
    if (settings.OpenKey(key, false)) return true;
    const std::string older = OlderVendorKey(key);
    return !older.empty() && settings.OpenKey(older, false);
}

void TCustomConnectDialog::GetServerList(rtl::TStringList& list) {
    if (!historyOnly_) {
        // The enumerator is made on first need, and one of a foreign kind is replaced. With
        // historyOnly_ at its default of true this is skipped.
        if (!serverEnumerator_ || !IsOwnServerEnumerator(*serverEnumerator_))
            SetServerEnumerator(CreateServerEnumerator());
        serverEnumerator_->GetServerList(list);
        if (list.Count() > 0) return;
    }
    LoadServerListFromRegistry(list);
}

void TCustomConnectDialog::LoadServerListFromRegistry(rtl::TStringList& list) {
    rtl::TSettings settings;
    if (!OpenReadKey(settings, GetServerListKeyPath())) return;
    list.Clear();
    for (int i = 1;; ++i) {
        const std::string name = rtl::Format("%s %d", GetServerStoreName(), i);
        // Entries are numbered from 1 without gaps, and the first missing number ends the list:
        // with 1, 2 and 4 stored, only 1 and 2 are read.
        if (!settings.ValueExists(name)) break;
        list.Add(settings.ReadString(name));
    }
}

void TCustomConnectDialog::SaveServerListToRegistry() {
    const std::string server = connection_->Server();
    if (server.empty()) return;
    rtl::TStringList stored;
    // The old history is read in full before writing begins, because the new entries reuse the
    // same numbered names.
    LoadServerListFromRegistry(stored);
    rtl::TSettings settings;
    if (!settings.OpenKey(GetServerListKeyPath(), true)) return;
    int number = 1;
    settings.WriteString(rtl::Format("%s %d", GetServerStoreName(), number++), server);
    // The server just used comes first and the others keep their order. From A, B, C, choosing B
    // writes B, A, C; choosing a new D writes D, A, B, C.
    for (int i = 0; i < stored.Count(); ++i)
        if (!dataaccess::SameTextAnsi(stored[i], server))
            settings.WriteString(rtl::Format("%s %d", GetServerStoreName(), number++), stored[i]);
}

// A value that is not stored leaves the connection's own one in place.
void TCustomConnectDialog::LoadInfoFromRegistry(rtl::TSettings& settings) {
    if (settings.ValueExists("Username")) connection_->SetUsername(settings.ReadString("Username"));
    if (settings.ValueExists(GetServerStoreName()))
        connection_->SetServer(settings.ReadString(GetServerStoreName()));
}

void TCustomConnectDialog::SaveInfoToRegistry(rtl::TSettings& settings) {
    settings.WriteString("Username", connection_->Username());
    settings.WriteString(GetServerStoreName(), connection_->Server());
}

bool TCustomConnectDialog::Execute() {
    if (!connection_) data::DatabaseError("Connection is not defined");
    const std::string username = connection_->Username();
    const std::string password = connection_->Password();
    const std::string server = connection_->Server();
    auto restore = [&] {
        connection_->SetUsername(username);
        connection_->SetPassword(password);
        connection_->SetServer(server);
    };
    // Covers every exception up to Dismiss, including one thrown while the settings are saved
    // after an accepted dialog.
    rtl::UndoGuard undo(restore);
    bool result = false;
    if (storeLogInfo_) {
        rtl::TSettings settings;
        // No development environment runs this program, so a stored login is always offered.
        if (OpenReadKey(settings, GetLoginKeyPath())) LoadInfoFromRegistry(settings);
        // The password survives only if it may be kept and the stored login names the same user.
        // If the connection came with user a and the settings supplied b, the password of a must
        // not be offered for b.
        if (!savePassword_ || !dataaccess::SameTextAnsi(connection_->Username(), username))
            connection_->SetPassword(std::string());
    }
    // With no hook set, result stays false and the call ends like a refused dialog.
    if (TConnectDialogHook hook = CurrentHook()) result = hook(*this);
    if (result && storeLogInfo_) {
        SaveServerListToRegistry();
        rtl::TSettings settings;
        if (settings.OpenKey(GetLoginKeyPath(), true)) SaveInfoToRegistry(settings);
    }
    // The guard is dismissed first so that a refusal restores the login once, by the direct call
    // below.
    undo.Dismiss();
    if (!result) restore();
    return result;
}

} // namespace components
