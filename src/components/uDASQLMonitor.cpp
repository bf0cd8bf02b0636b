/*
 * Turns database activity into trace lines and hook calls. The static Trace functions look up one
 * process-wide monitor, and its Log methods check the trace flag, build the text and hand it to
 * OnSQL. Prepares, unprepares and executes also go to a process-wide hook, either through the
 * monitor's options or, with no monitor, straight from the notifier. The monitor pointer and the
 * hook are shared by the whole process, the first as an atomic, the second behind a lock. For
 * MySQL commands, the execute notice must come once before and once after the statement, because
 * the pair attaches and detaches a per-command trace.
 */
#include "components/uDASQLMonitor.h"

#include "components/uDAConnection.h"
#include "components/uDADataSet.h"
#include "components/uDASQL.h"
#include "components/uMyCommand.h"
#include "components/uMyQuery.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/store/uDataUtils.h"
#include "platform/data/Params.h"
#include "platform/data/Published.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace components {

namespace {

// The monitor that hears the components' events: the first MySQL monitor made. Read on every
// statement, so it is an atomic and the no-monitor path takes no lock.
std::atomic<TCustomDASQLMonitor*> gProcessMonitor{nullptr};

// Guards gHook. gHookSet mirrors whether a hook is installed, so that statements skip the lock
// when there is none.
std::mutex gHookLock;
TMonitorHook gHook;
std::atomic<bool> gHookSet{false};

// Returns a copy, so the lock is already released when the caller runs the hook, and a hook may
// itself call SetMonitorHook without deadlock. If the hook is removed between the flag test and
// the lock, the copy is empty, which is why callers test it again.
TMonitorHook CurrentHook() {
    if (!gHookSet.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(gHookLock);
    return gHook;
}

// Trailing blanks and control characters go.
std::string TrimRight(const std::string& text) {
    // The cast matters where char is signed: bytes from 0x80 up would count as negative and be cut
    // like blanks, damaging text that ends in a non-ASCII letter. "SELECT 1 \r\n" goes from 11
    // characters to 8.
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(0, end);
}

// The connection a command or data set works over, or none.
const TCustomDAConnection* ConnectionOf(const data::TComponent* component) {
    // A null component fails both casts and ends at the null return, so no check is needed first.
    if (const auto* command = dynamic_cast<const TCustomDASQL*>(component)) return command->Connection();
    if (const auto* dataSet = dynamic_cast<const TCustomDADataSet*>(component))
        return dataSet->UsedConnection();
    return nullptr;
}

// The result points into the component and is not owned. Connections and transactions give null,
// which ParamsToText accepts.
const data::TParams* ParamsOf(const data::TComponent* component) {
    if (const auto* command = dynamic_cast<const TCustomDASQL*>(component)) return &command->Params();
    if (const auto* dataSet = dynamic_cast<const TCustomDADataSet*>(component)) return &dataSet->Params();
    return nullptr;
}

bool IsDebugging(const data::TComponent* component) {
    if (const auto* command = dynamic_cast<const TCustomDASQL*>(component)) return command->Debug();
    if (const auto* dataSet = dynamic_cast<const TCustomDADataSet*>(component)) return dataSet->Debug();
    return false;
}

// Gives "user@server" for a connection and an empty string for any other object, so a separate
// transaction object is logged without a login.
std::string Login(const data::TComponent* object) {
    const auto* connection = dynamic_cast<const TCustomDAConnection*>(object);
    return connection ? connection->Username() + "@" + connection->Server() : std::string();
}

// Runs `log` on the process monitor, if there is one.
template <class F>
void WithMonitor(F log) {
    if (TCustomDASQLMonitor* monitor = TCustomDASQLMonitor::ActiveMonitor()) log(*monitor);
}

} // namespace

// ---- TCustomDASQLMonitor

TCustomDASQLMonitor::TCustomDASQLMonitor(data::TComponent* owner) : data::TComponent(owner) {
    // A monitor made while its owner's form is read waits for the form's Active, or its first event.
    if (!owner || !owner->ComponentState().Contains(data::csLoading)) SetActive(true);
}

TCustomDASQLMonitor::~TCustomDASQLMonitor() {
    SetActive(false);
}

// streamedActive_ always takes the value, but active_ stays as it was during loading. Outside
// loading the two end up equal, so applying the stored value again changes nothing.
void TCustomDASQLMonitor::SetActive(bool value) {
    streamedActive_ = value;
    if (ComponentState().Contains(data::csLoading)) {
        readActive_ = true;
        return;
    }
    active_ = value;
}

// The base call goes first: as long as csLoading is set, SetActive only stores the value and
// active_ would not change. If the form held no Active, the initial true of streamedActive_ is
// applied.
void TCustomDASQLMonitor::Loaded() {
    data::TComponent::Loaded();
    readActive_ = false;
    ApplyStreamedActive();
}

// Each Log method passes through here, so the first event after loading can switch on a monitor
// whose own Loaded never ran. If readActive_ is still set once loading is over, the held value is
// replaced by the current active_ before it is applied.
bool TCustomDASQLMonitor::Wants(TDATraceFlag flag) {
    if (!ComponentState().Contains(data::csLoading)) {
        // A form whose reading failed never got to Loaded: what it held back is dropped, not applied.
        if (std::exchange(readActive_, false)) streamedActive_ = active_;
        ApplyStreamedActive();
    }
    return active_ && traceFlags_.Contains(flag);
}

void TCustomDASQLMonitor::SetOptions(TMonitorOptions value) {
    options_ = value;
}

TCustomDASQLMonitor* TCustomDASQLMonitor::ActiveMonitor() {
    return gProcessMonitor.load(std::memory_order_acquire);
}

// An empty hook uninstalls the current one. The flag is computed before the move, since a
// moved-from function has no dependable state. Setting it ahead of gHook is harmless because
// readers need the same lock to get the hook.
void TCustomDASQLMonitor::SetMonitorHook(TMonitorHook hook) {
    std::lock_guard lock(gHookLock);
    gHookSet.store(static_cast<bool>(hook), std::memory_order_release);
    gHook = std::move(hook);
}

// ---- notifiers

void TCustomDASQLMonitor::TraceSQLPrepare(const data::TComponent* component, const std::string& sql,
                                          bool before) {
    // With no monitor the hook is called regardless of any monitor options, and only for the call
    // made before the operation.
    const std::string text = TrimRight(sql);
    if (TCustomDASQLMonitor* monitor = ActiveMonitor())
        monitor->LogPrepare(component, text, "Prepare", before);
    else if (before)
        if (TMonitorHook hook = CurrentHook()) hook(component, text, "Prepare", ParamsOf(component));
}

void TCustomDASQLMonitor::TraceSQLUnprepare(const data::TComponent* component, const std::string& sql,
                                            bool before) {
    const std::string text = TrimRight(sql);
    if (TCustomDASQLMonitor* monitor = ActiveMonitor())
        monitor->LogPrepare(component, text, "Unprepare", before);
    else if (before)
        if (TMonitorHook hook = CurrentHook()) hook(component, text, "Unprepare", ParamsOf(component));
}

// The SQL is passed on untrimmed, unlike in a prepare. The call after execution still goes to the
// monitor, which needs it to detach the command trace. A non-empty description replaces "Execute"
// as the operation name given to the hook.
void TCustomDASQLMonitor::TraceSQLExecute(const data::TComponent* component, const std::string& sql,
                                          bool before, const std::string& description) {
    if (TCustomDASQLMonitor* monitor = ActiveMonitor())
        monitor->LogExecute(component, sql, description, before);
    else if (before)
        if (TMonitorHook hook = CurrentHook())
            hook(component, sql, description.empty() ? "Execute" : description, ParamsOf(component));
}

void TCustomDASQLMonitor::TraceConnect(const data::TComponent* connection, bool before) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogConnect(connection, "Connect", before); });
}

void TCustomDASQLMonitor::TraceDisconnect(const data::TComponent* connection, bool before) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogConnect(connection, "Disconnect", before); });
}

void TCustomDASQLMonitor::TraceStart(const data::TComponent* transaction, bool before) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogTransaction(transaction, "Start", true, before); });
}

void TCustomDASQLMonitor::TraceCommit(const data::TComponent* transaction, bool before) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogTransaction(transaction, "Commit", true, before); });
}

void TCustomDASQLMonitor::TraceRollback(const data::TComponent* transaction, bool before) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogTransaction(transaction, "Rollback", true, before); });
}

// The retaining forms pass false for the login, so none is written even if the object is a
// connection.
void TCustomDASQLMonitor::TraceCommitRetaining(const data::TComponent* transaction, bool before) {
    WithMonitor(
        [&](TCustomDASQLMonitor& m) { m.LogTransaction(transaction, "CommitRetaining", false, before); });
}

void TCustomDASQLMonitor::TraceRollbackRetaining(const data::TComponent* transaction, bool before) {
    WithMonitor(
        [&](TCustomDASQLMonitor& m) { m.LogTransaction(transaction, "RollbackRetaining", false, before); });
}

void TCustomDASQLMonitor::TraceSavepoint(const data::TComponent* transaction, const std::string& name) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogSavepoint("Savepoint " + name, transaction); });
}

void TCustomDASQLMonitor::TraceReleaseSavepoint(const data::TComponent* transaction,
                                                const std::string& name) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogSavepoint("Release savepoint " + name, transaction); });
}

void TCustomDASQLMonitor::TraceRollbackToSavepoint(const data::TComponent* transaction,
                                                   const std::string& name) {
    WithMonitor(
        [&](TCustomDASQLMonitor& m) { m.LogSavepoint("Rollback to savepoint " + name, transaction); });
}

void TCustomDASQLMonitor::TraceError(const rtl::Exception& error) {
    WithMonitor([&](TCustomDASQLMonitor& m) { m.LogError(error); });
}

// ---- texts

uint32_t TCustomDASQLMonitor::ComponentTraceID(const data::TComponent* component) {
    // A command or data set mixes its connection's id into its own, and a missing connection
    // counts as 0. Components sharing a connection stay distinct, since the same value is XORed
    // into each address.
    if (!component) return 0;
    // Truncated to 32 bits: the id only tells components apart in a trace.
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(component));
    if (dynamic_cast<const TCustomDASQL*>(component) || dynamic_cast<const TCustomDADataSet*>(component))
        return address ^ dataaccess::SwapBytes32(ComponentTraceID(ConnectionOf(component)));
    return address;
}

// The component must not be null. An unnamed one is shown by class name and id, padded to eight
// digits: id 0x12AB34 appears as ($0012AB34).
std::string TCustomDASQLMonitor::ComponentTraceName(const data::TComponent* component) {
    if (!component->Name().empty()) return component->Name();
    return rtl::Format("%s ($%.8X)", component->ClassName().c_str(), ComponentTraceID(component));
}

// The component must not be null when moHandled is set. Query Q1 with id 0x1A on connection C1
// with id 0x2B gives " [Q1$0000001A; C1$0000002B] ".
std::string TCustomDASQLMonitor::TraceSuffix(const data::TComponent* component) const {
    if (!options_.Contains(moHandled)) return {};
    std::string suffix = rtl::Format(" [%s$%.8X", component->Name().c_str(), ComponentTraceID(component));
    if (dynamic_cast<const TCustomDASQL*>(component) || dynamic_cast<const TCustomDADataSet*>(component)) {
        const TCustomDAConnection* connection = ConnectionOf(component);
        // Without a connection this adds "; $00000000".
        suffix += rtl::Format("; %s$%.8X", connection ? connection->Name().c_str() : "",
                              ComponentTraceID(connection));
    }
    return suffix + "] ";
}

std::string TCustomDASQLMonitor::ParamDataTypeText(const data::TParam& param) {
    std::string text = data::FieldTypeName(param.DataType());
    if (IsTextParamType(param.DataType()))
        text += rtl::Format("[%d]", static_cast<int>(param.AsString().size()));
    return text;
}

std::string TCustomDASQLMonitor::ParamKindText(const data::TParam& param) {
    switch (param.ParamType()) {
    case data::ptInput:
        return "IN";
    case data::ptOutput:
        return "OUT";
    case data::ptInputOutput:
        return "IN/OUT";
    case data::ptResult:
        return "RESULT";
    default:
        return {};
    }
}

// Null is tested before the type, so a null blob shows as <NULL> and not as a size. Blob and memo
// types show only their length, which keeps their content out of the trace.
std::string TCustomDASQLMonitor::ParamValueText(const data::TParam& param) {
    if (param.IsNull()) return "<NULL>";
    switch (param.DataType()) {
    case data::ftBytes:
    case data::ftVarBytes:
    case data::ftBlob:
    case data::ftMemo:
    case data::ftOraBlob:
    case data::ftOraClob:
        return rtl::Format("<BLOB:%d>", static_cast<int>(param.AsString().size()));
    case data::ftCursor:
        return "<CURSOR>";
    default:
        return IsTextParamType(param.DataType()) ? "'" + param.AsString() + "'" : param.AsString();
    }
}

// Null params give an empty text. Items are appended to sqlParams without clearing it, so a caller
// reusing a list must empty it first.
std::string TCustomDASQLMonitor::ParamsToText(const data::TParams* params, TSQLParams* sqlParams) {
    std::string text;
    for (int i = 0; params && i < params->Count(); ++i) {
        const data::TParam& param = *params->Items(i);
        TSQLParam item{param.Name(), ParamDataTypeText(param), ParamKindText(param), ParamValueText(param)};
        std::string kinds = item.DataType;
        // The comma appears only when both parts exist: a parameter of no known kind reads
        // ":p1(String[3])='abc'".
        if (!item.ParamType.empty()) kinds += (kinds.empty() ? "" : ",") + item.ParamType;
        text += ":" + item.Name + "(" + kinds + ")";
        // An empty text parameter still shows ='' because its value includes the quotes.
        if (!item.Value.empty()) text += "=" + item.Value;
        text += " \r\n";
        // The move comes last because the line above is built from the item.
        if (sqlParams) sqlParams->push_back(std::move(item));
    }
    // Drops the separator after the last parameter.
    return TrimRight(text);
}

// ---- log operations

void TCustomDASQLMonitor::Deliver(const data::TComponent* component, const std::string& text,
                                  TDATraceFlag flag) {
    if (OnSQL) OnSQL(component, text, flag);
}

void TCustomDASQLMonitor::CallHook(const data::TComponent* component, const std::string& sql,
                                   const std::string& operation) {
    // Both options are on by default, so through a monitor the hook hears only components with
    // Debug set. Removing moCustom lets it hear the others, and removing moDialog silences it.
    if (!options_.Contains(moDialog)) return;
    if (options_.Contains(moCustom) && !IsDebugging(component)) return;
    if (TMonitorHook hook = CurrentHook()) hook(component, sql, operation, ParamsOf(component));
}

void TCustomDASQLMonitor::LogPrepare(const data::TComponent* component, const std::string& sql,
                                     const std::string& operation, bool before) {
    // Wants is evaluated first, so even an ignored after-call applies a waiting Active.
    if (!Wants(tfQPrepare) || !before) return;
    const std::string params = ParamsToText(ParamsOf(component));
    Deliver(component, operation + ": " + sql + (params.empty() ? "" : "\r\n" + params), tfQPrepare);
    CallHook(component, sql, operation);
}

void TCustomDASQLMonitor::LogExecute(const data::TComponent* component, const std::string& sql,
                                     const std::string& description, bool before) {
    // The OnSQL line carries the bare SQL with no operation prefix; the description reaches only
    // the hook.
    if (!Wants(tfQExecute) || !before) return;
    const std::string params = ParamsToText(ParamsOf(component));
    Deliver(component, sql + (params.empty() ? "" : "\r\n" + params), tfQExecute);
    CallHook(component, sql, description.empty() ? "Execute" : description);
}

void TCustomDASQLMonitor::LogConnect(const data::TComponent* connection, const std::string& operation,
                                     bool before) {
    if (!Wants(tfConnect) || !before) return;
    Deliver(connection, operation + ": " + Login(connection) + TraceSuffix(connection), tfConnect);
}

void TCustomDASQLMonitor::LogTransaction(const data::TComponent* object, const std::string& operation,
                                         bool withLogin, bool before) {
    if (!Wants(tfTransact) || !before) return;
    Deliver(object, operation + ": " + (withLogin ? Login(object) : std::string()) + TraceSuffix(object),
            tfTransact);
}

void TCustomDASQLMonitor::LogSavepoint(const std::string& text, const data::TComponent* object) {
    // Savepoint notices have no before/after pair, so each call gives one line. The blank is added
    // even when the suffix is empty.
    if (!Wants(tfTransact)) return;
    Deliver(object, text + " " + TraceSuffix(object), tfTransact);
}

void TCustomDASQLMonitor::LogError(const rtl::Exception& error) {
    if (!Wants(tfError)) return;
    // Errors belong to no component, so an OnSQL handler must accept a null sender.
    Deliver(nullptr, std::string("Error: ") + error.what(), tfError);
}

// ---- TCustomMySQLMonitor

const data::TPropInfos& TCustomMySQLMonitor::PropInfos() const {
    using C = TCustomMySQLMonitor;
    using data::Published;
    // Built once, on first use, and shared by all instances. The two default masks must match the
    // member initialisers: 1643 is 1+2+8+32+64+512+1024, that is bits 0, 1, 3, 5, 6, 9 and 10 of
    // TDATraceFlag.
    static const data::TPropInfos props{
        Published<C>("Active", &C::Active, &C::SetActive, true),
        Published<C>("Options", &C::Options, &C::SetOptions, kDefaultOptions),
        Published<C>("TraceFlags", &C::TraceFlags, &C::SetTraceFlags, kDefaultTraceFlags),
    };
    return props;
}

TCustomMySQLMonitor::TCustomMySQLMonitor(data::TComponent* owner) : TCustomDASQLMonitor(owner) {
    // The exchange succeeds only while no monitor is registered, so a later one never displaces
    // the first and gets no events from the notifiers. A failed exchange overwrites the expected
    // value, hence the local variable.
    TCustomDASQLMonitor* none = nullptr;
    gProcessMonitor.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

TCustomMySQLMonitor::~TCustomMySQLMonitor() {
    // Clears the registration only if it is this monitor's. Another monitor that already exists
    // does not move up; the next one constructed takes the place.
    TCustomDASQLMonitor* self = this;
    gProcessMonitor.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void TCustomMySQLMonitor::LogExecute(const data::TComponent* component, const std::string& sql,
                                     const std::string& description, bool before) {
    // This runs ahead of the base method, which drops after-calls, because the after-call is what
    // removes the trace handler. Attaching first also has it in place before the statement is
    // sent.
    if (Wants(tfMisc)) {
        tracedComponent_ = before ? component : nullptr;
        if (const auto* command = dynamic_cast<const TMyCommand*>(component))
            AttachCommandTrace(command->MyICommand(), before);
        else if (const auto* dataSet = dynamic_cast<const TCustomMyDataSet*>(component))
            AttachCommandTrace(dataSet->MyICommand(), before);
    }
    TCustomDASQLMonitor::LogExecute(component, sql, description, before);
}

void TCustomMySQLMonitor::AttachCommandTrace(dataaccess::TMySQLCommand* command, bool before) {
    if (!command) return;
    // The handler captures this monitor and reads tracedComponent_ when a statement is reported,
    // not when it is attached. The monitor must therefore outlive the execution, up to the call
    // that resets OnTrace.
    if (before)
        command->OnTrace = [this](const std::string& text) { Deliver(tracedComponent_, text, tfMisc); };
    else
        command->OnTrace = nullptr;
}

} // namespace components
