/*
 * Ties the general SQL command component to a MySQL server command. Ownership of that command
 * passes to the base class, while a raw typed pointer to it is kept here and renewed whenever a
 * command is installed. The timeout lives in the component and is pushed to the command on each
 * change and each installation.
 */
#include "components/uMyCommand.h"

#include "components/uMyConnection.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "platform/data/Published.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"

namespace components {

const data::TPropInfos& TMyCommand::PropInfos() const {
    using C = TMyCommand;
    using data::Published;
    static const data::TPropInfos props{
        data::PublishedReference<C>("Connection", &C::Connection, &C::SetConnection),
        Published<C>("CommandTimeout", &C::CommandTimeout, &C::SetCommandTimeout, 0),
        Published<C>("ParamCheck", &C::ParamCheck, &C::SetParamCheck, true),
        Published<C>("Debug", &C::Debug, &C::SetDebug, false),
    };
    return props;
}

TMyCommand::TMyCommand(data::TComponent* owner) : TCustomDASQL(owner) {
    SetAutoCommit(true);
    CreateICommand();
    // Needs the command created just above: the typed pointer is null until then.
    Macros().SetParserClass(myCommand_->GetParserClass());
}

TCustomMyConnection* TMyCommand::Connection() const {
    return static_cast<TCustomMyConnection*>(TCustomDASQL::Connection());
}

void TMyCommand::SetConnection(TCustomMyConnection* value) {
    TCustomDASQL::SetConnection(value);
}

void TMyCommand::SetCommandTimeout(int value) {
    if (value == commandTimeout_) return;
    commandTimeout_ = value;
    if (ICommand()) ICommand()->SetProp(dataaccess::prCommandTimeout, value);
}

void TMyCommand::CreateICommand() {
    TCustomDASQL::CreateICommand();
    // Makes a command only if the base call left none.
    if (!ICommand()) SetICommand(std::make_unique<dataaccess::TMySQLCommand>());
}

void TMyCommand::SetICommand(TServerCommandPtr command) {
    // Must precede the move below, which empties the pointer. Null or another command type leaves
    // the typed pointer null.
    myCommand_ = dynamic_cast<dataaccess::TMySQLCommand*>(command.get());
    // Carries over a timeout that was set while no command existed.
    if (command) command->SetProp(dataaccess::prCommandTimeout, commandTimeout_);
    TCustomDASQL::SetICommand(std::move(command));
}

void TMyCommand::ScanParams() {
    if (!ParamCheck() || !ICommand()) {
        TCustomDASQL::ScanParams();
        return;
    }
    // The server command notes where each parameter stands in the text while it is scanned.
    ICommand()->SetProp(dataaccess::prFillParamPosition, true);
    rtl::Finally([&] { TCustomDASQL::ScanParams(); },
                 [&] {
                     // Tests the command again, since scanning runs in between.
                     if (ICommand()) ICommand()->SetProp(dataaccess::prFillParamPosition, false);
                 });
}

void TMyCommand::AssignTo(data::TPersistent* dest) const {
    TCustomDASQL::AssignTo(dest);
    if (auto* other = dynamic_cast<TMyCommand*>(dest)) other->AfterExecute = AfterExecute;
}

dataaccess::TMySQLCommand* TMyAccessUtils::GetIMySQLCommand(const data::TComponent* component) {
    const auto* command = dynamic_cast<const TMyCommand*>(component);
    // A null component fails here too, as the cast then yields null.
    RTL_ASSERT(command);
    return command->MyICommand();
}

} // namespace components
