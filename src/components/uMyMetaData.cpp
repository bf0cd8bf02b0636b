/*
 * Narrows the general metadata data set to MySQL connections and lists the properties that make up
 * its stored form.
 */
#include "components/uMyMetaData.h"

#include "components/uMyConnection.h"
#include "platform/data/Published.h"

namespace components {

const data::TPropInfos& TMyMetaData::PropInfos() const {
    using C = TMyMetaData;
    using data::Published;
    // Built on the first call and shared by every object of the class; a fourth argument is the
    // property's default.
    static const data::TPropInfos props{
        Published<C>("Active", &C::Active, &C::SetActive, false),
        Published<C>("Filtered", &C::Filtered, &C::SetFiltered, false),
        Published<C>("Filter", &C::Filter, &C::SetFilterText),
        Published<C>("FilterOptions", &C::FilterOptions, &C::SetFilterOptions, 0),
        Published<C>("IndexFieldNames", &C::IndexFieldNames, &C::SetIndexFieldNames),
        Published<C>("MetaDataKind", &C::MetaDataKind, &C::SetMetaDataKind),
        data::PublishedReference<C>("Connection", &C::Connection, &C::SetConnection),
    };
    return props;
}

TCustomMyConnection* TMyMetaData::Connection() const {
    // The downcast relies on the connection having been set through the typed setter below.
    return static_cast<TCustomMyConnection*>(TDAMetaData::Connection());
}

void TMyMetaData::SetConnection(TCustomMyConnection* value) {
    TDAMetaData::SetConnection(value);
}

} // namespace components
