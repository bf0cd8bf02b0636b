/*
 * Keeps, for each of five statement types, an owned SQL text and an optional component that it
 * does not own, both in arrays indexed by statement type. Components enter a slot through
 * SetObject, which checks them and asks to be told when they are freed; Notification and the
 * destructor undo that link. ExecSQL maps an update kind to a statement type and hands that type's
 * text to the updater of the linked data set, so the data set must be set first.
 */
#include "components/uDAUpdateSQL.h"

#include "components/uDADataSet.h"
#include "components/uDADataSetService.h"
#include "components/uDADataSetUpdater.h"
#include "components/uDASQL.h"
#include "platform/data/Published.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <utility>

namespace components {

namespace {

// The types that own a text. The other entries of sql_ stay null, which is why SQL can return null
// and SetSQL asserts.
constexpr TStatementType kSQLTypes[] = {stInsert, stUpdate, stDelete, stLock, stRefresh};

TStatementType StatementTypeOf(data::TUpdateKind kind) {
    switch (kind) {
    case data::ukModify:
        return stUpdate;
    case data::ukInsert:
        return stInsert;
    case data::ukDelete:
        return stDelete;
    }
    // The three update kinds all return above. stCustom only gives the function a value after a
    // failed assertion.
    RTL_ASSERT(false);
    return stCustom;
}

} // namespace

// Creates the lists at once because InsertSQL and its siblings, DefineProperties and ExecSQL
// dereference them without a test.
TCustomDAUpdateSQL::TCustomDAUpdateSQL(data::TComponent* owner) : TComponent(owner) {
    for (TStatementType type : kSQLTypes)
        sql_[type] = std::make_unique<rtl::TStringList>();
}

const data::TPropInfos& TCustomDAUpdateSQL::PropInfos() const {
    using C = TCustomDAUpdateSQL;
    using data::PublishedReference;
    // Built on the first call and shared by all instances, so it holds member pointers and no
    // object state.
    static const data::TPropInfos props{
        PublishedReference<C>("InsertObject", &C::InsertObject, &C::SetInsertObject),
        PublishedReference<C>("DeleteObject", &C::DeleteObject, &C::SetDeleteObject),
        PublishedReference<C>("ModifyObject", &C::ModifyObject, &C::SetModifyObject),
        PublishedReference<C>("RefreshObject", &C::RefreshObject, &C::SetRefreshObject),
        PublishedReference<C>("LockObject", &C::LockObject, &C::SetLockObject),
    };
    return props;
}

void TCustomDAUpdateSQL::DefineProperties(data::TFiler& filer) {
    static constexpr std::pair<TStatementType, const char*> kNames[] = {{stInsert, "InsertSQL"},
                                                                        {stDelete, "DeleteSQL"},
                                                                        {stUpdate, "ModifySQL"},
                                                                        {stRefresh, "RefreshSQL"},
                                                                        {stLock, "LockSQL"}};
    // Null when the filer has no ancestor or one of another class; each text is then defined with
    // no ancestor list beside it.
    const auto* ancestor = dynamic_cast<const TCustomDAUpdateSQL*>(filer.Ancestor());
    for (const auto& [type, name] : kNames)
        data::DefineStrings(filer, name, *sql_[type], ancestor ? ancestor->SQL(type) : nullptr);
}

TCustomDAUpdateSQL::~TCustomDAUpdateSQL() {
    Destroying();
    // dataSet_ alone does not prove that the data set names this object, since AssignTo copies the
    // pointer too. Without the comparison, destroying a copy would clear another object's place in
    // the data set.
    if (dataSet_ && dataSet_->UpdateObject() == this) dataSet_->SetUpdateObject(nullptr);
    for (data::TComponent* object : objects_)
        if (object) RemoveFreeNotification(object);
}

void TCustomDAUpdateSQL::SetSQL(TStatementType type, const rtl::TStringList& lines) {
    RTL_ASSERT(sql_[type]);
    // The list object stays and only its lines change, so references obtained from InsertSQL and
    // the like remain valid.
    sql_[type]->Assign(lines);
}

rtl::TStringList& TCustomDAUpdateSQL::GetSQLForUpdateKind(data::TUpdateKind kind) const {
    return *sql_[StatementTypeOf(kind)];
}

bool TCustomDAUpdateSQL::IsDataSetClass(const data::TComponent* component) const {
    return dynamic_cast<const TCustomDADataSet*>(component) != nullptr;
}

bool TCustomDAUpdateSQL::IsSQLClass(const data::TComponent* component) const {
    return dynamic_cast<const TCustomDASQL*>(component) != nullptr;
}

// Null passes, as it empties a slot. With no data set known, only the class is checked.
void TCustomDAUpdateSQL::CheckObject(const data::TComponent* value, const TCustomDADataSet* dataSet) const {
    if (!value) return;
    if (IsDataSetClass(value) || IsSQLClass(value)) {
        if (dataSet && value == dataSet)
            throw rtl::Exception("Circular references are not allowed between TCustomDADataset and "
                                 "TCustomDAUpdateSQL objects");
        return;
    }
    throw rtl::Exception(rtl::Format("Only %s and %s objects are allowed in update properties",
                                     DataSetClassName(), SQLClassName()));
}

// SetObject can compare only with the data set linked at that moment. This repeats the check
// against a data set given by the caller, for slots filled earlier.
void TCustomDAUpdateSQL::CheckObjects(const TCustomDADataSet* dataSet) const {
    for (TStatementType type : {stUpdate, stInsert, stDelete, stRefresh})
        CheckObject(objects_[type], dataSet);
}

void TCustomDAUpdateSQL::SetObject(TStatementType type, data::TComponent* value) {
    // Checked before anything changes, so a refused component leaves the slot and its notification
    // as they were.
    CheckObject(value, dataSet_);
    if (objects_[type] == value) return;
    if (objects_[type]) RemoveFreeNotification(objects_[type]);
    objects_[type] = value;
    if (value) FreeNotification(value);
}

void TCustomDAUpdateSQL::ExecSQL(data::TUpdateKind kind) {
    RTL_ASSERT(dataSet_);
    const TStatementType type = StatementTypeOf(kind);
    // For ukModify, for example, this runs the ModifySQL text with the set {stUpdate}.
    dataSet_->DADataSetService()->Updater()->RunUpdateStatement(sql_[type]->Text(), TStatementTypes{type});
}

void TCustomDAUpdateSQL::Notification(data::TComponent* component, data::TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != data::opRemove) return;
    // One component may fill several slots, so the loop goes on after the first match.
    for (data::TComponent*& object : objects_)
        if (object == component) object = nullptr;
}

void TCustomDAUpdateSQL::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TCustomDAUpdateSQL*>(dest);
    if (!other) {
        TComponent::AssignTo(dest);
        return;
    }
    for (TStatementType type : {stRefresh, stUpdate, stInsert, stDelete}) {
        other->SetSQL(type, *sql_[type]);
        // The target checks each component against its own current data set, because the new one
        // is linked only after the loop.
        other->SetObject(type, objects_[type]);
    }
    other->SetDataSet(dataSet_);
}

} // namespace components
