/*
 * Keeps a shared list of clipboard formats, each with a tree class, and serves data through a data
 * object that follows OLE conventions. The registry decides which formats a tree can offer and in
 * what order, and a tree's own name list checks names against it before storing them. A data
 * object answers a request from a medium stored through SetData, or else asks its render callback.
 * SetData also tells the advised sinks, whose data comes through the same GetData path.
 */
#include "lazytree/exchange/LazyTreeDataObject.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lazytree {

namespace {

// The position is the standard format number minus one, so the order must not change: format 13
// reads element 12, "Unicode text".
constexpr std::array<const char*, 16> kStandardFormatNames = {"Plain text",
                                                              "Windows bitmap",
                                                              "Windows metafile",
                                                              "Symbolic link",
                                                              "Data interchange format",
                                                              "Tiff image",
                                                              "OEM text",
                                                              "DIB image",
                                                              "Palette data",
                                                              "Pen data",
                                                              "Riff audio data",
                                                              "Wav audio data",
                                                              "Unicode text",
                                                              "Enhanced metafile image",
                                                              "File name(s)",
                                                              "Locale descriptor"};

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter because std::tolower is undefined for negative char values other than EOF.
bool SameAsciiText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The function-local static is built on first use, so registrations made during static
// initialisation elsewhere still find a constructed vector.
std::vector<TClipboardFormatList::TEntry>& Registry() {
    static std::vector<TClipboardFormatList::TEntry> entries;
    return entries;
}

} // namespace

// Tymed is a bit mask, so one shared medium type is enough, while the other fields must be equal.
// A format offering 1|2 matches a request for 2|4, but not one for 4 alone.
bool SameFormat(const TFormatEtc& a, const TFormatEtc& b) {
    return a.Format == b.Format && a.TargetDevice == b.TargetDevice && a.Aspect == b.Aspect &&
           a.Index == b.Index && (a.Tymed & b.Tymed) != 0;
}

// ---- The registry ----

void TClipboardFormatList::Register(uint16_t format, TTreeClass treeClass, int priority) {
    // Numbers 1 to 16 take their name from the table and higher ones ask the system. Zero yields
    // an empty name, which also keeps the index from going below the table.
    const std::string description = format == 0 ? std::string()
                                    : format <= kStandardFormatNames.size()
                                        ? kStandardFormatNames[format - 1]
                                        : ui::GetClipboardFormatName(format);
    // Entries are looked up by description, so a format without a name is not registered.
    if (description.empty()) return;
    Add({description, treeClass, priority, TFormatEtc{format}});
}

uint16_t TClipboardFormatList::Register(const std::string& description, TTreeClass treeClass, int priority,
                                        int32_t index, uint32_t aspect, uint32_t tymed) {
    const auto format = static_cast<uint16_t>(ui::RegisterClipboardFormat(description));
    Add({description, treeClass, priority, TFormatEtc{format, nullptr, aspect, index, tymed}});
    return format;
}

void TClipboardFormatList::Add(TEntry entry) {
    std::vector<TEntry>& entries = Registry();
    entries.push_back(std::move(entry));
    // Lower priority numbers come first, and the stable sort keeps registration order among
    // equals: adding a second 10 to 10, 20 places it between them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Priority < b.Priority; });
}

// The result keeps the registry's priority order, not the order of the allowed list. A null list
// means no restriction, whereas an empty one lets nothing through.
TFormatEtcArray TClipboardFormatList::Formats(const TBaseLazyTree& tree,
                                              const std::vector<std::string>* allowed) {
    TFormatEtcArray result;
    for (const TEntry& entry : Registry())
        if (entry.TreeClass(&tree) &&
            (!allowed || std::find(allowed->begin(), allowed->end(), entry.Description) != allowed->end()))
            result.push_back(entry.FormatEtc);
    return result;
}

// Searching from the back makes the entry with the highest priority number win when a description
// occurs more than once, and the latest registration among equals. The pointer refers into the
// registry vector, so a later registration or Clear can invalidate it.
const TClipboardFormatList::TEntry* TClipboardFormatList::Find(const std::string& description) {
    const std::vector<TEntry>& entries = Registry();
    for (auto run = entries.rbegin(); run != entries.rend(); ++run)
        if (SameAsciiText(run->Description, description)) return &*run;
    return nullptr;
}

void TClipboardFormatList::Clear() {
    Registry().clear();
}

const std::vector<TClipboardFormatList::TEntry>& TClipboardFormatList::Entries() {
    return Registry();
}

// ---- A tree's formats ----

bool TClipboardFormats::Accepts(const std::string& name) const {
    const TClipboardFormatList::TEntry* entry = TClipboardFormatList::Find(name);
    return entry && entry->TreeClass(&owner_);
}

// Returns the name's index in the sorted list, or -1 if it is refused. Adding "B" to "A", "C"
// gives 1, and adding it again gives 1 without a second copy. An insertion shifts the names behind
// it, so earlier indices may become stale.
int TClipboardFormats::Add(const std::string& name) {
    if (!Accepts(name)) return -1;
    auto at = std::lower_bound(names_.begin(), names_.end(), name);
    if (at == names_.end() || *at != name) at = names_.insert(at, name);
    return static_cast<int>(at - names_.begin());
}

// ---- The enumerator ----

TDataResult TEnumFormatEtc::Next(uint32_t count, TFormatEtc* formats, uint32_t* fetched) {
    // The count is cut to what remains: with five formats, position 3 and a request for four, two
    // are copied and the position becomes 5.
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(count, formats_.size() - position_));
    std::copy_n(formats_.begin() + static_cast<std::ptrdiff_t>(position_), n, formats);
    position_ += n;
    if (fetched) *fetched = n;
    return n > 0 ? S_OK : S_FALSE;
}

TDataResult TEnumFormatEtc::Skip(uint32_t count) {
    // A skip beyond the end moves nothing, so the position never exceeds the list size on which
    // the subtraction in Next relies.
    if (position_ + count > formats_.size()) return S_FALSE;
    position_ += count;
    return S_OK;
}

TDataResult TEnumFormatEtc::Reset() {
    position_ = 0;
    return S_OK;
}

TDataResult TEnumFormatEtc::Clone(std::unique_ptr<TEnumFormatEtc>& enumerator) const {
    enumerator = std::make_unique<TEnumFormatEtc>(formats_);
    // The copy continues from the current position rather than from the start.
    enumerator->position_ = position_;
    return S_OK;
}

// ---- The data object ----

TDataResult TVTDataObject::QueryGetData(const TFormatEtc& format) const {
    // If no offered format fits fully, the result tells how the last one with the same format
    // number failed. Without such a number it stays DV_E_FORMATETC.
    TDataResult result = DV_E_FORMATETC;
    for (const TFormatEtc& offered : formats_) {
        if (offered.Format != format.Format) continue;
        if ((offered.Tymed & format.Tymed) == 0)
            result = DV_E_TYMED;
        else if (offered.Aspect != format.Aspect)
            result = DV_E_DVASPECT;
        else if (offered.Index != format.Index)
            result = DV_E_LINDEX;
        else
            return S_OK;
    }
    return result;
}

// Any exception, including one from the render callback, becomes E_FAIL with an emptied medium, so
// none reaches the caller.
TDataResult TVTDataObject::GetData(const TFormatEtc& format, TStgMedium& medium) {
    try {
        const TDataResult result = QueryGetData(format);
        if (result != S_OK) return result;
        const auto offered = std::find_if(formats_.begin(), formats_.end(),
                                          [&](const TFormatEtc& f) { return SameFormat(f, format); });
        // QueryGetData does not compare the target device but SameFormat does, so a request can
        // pass the first check and still end here.
        if (offered == formats_.end()) return DV_E_FORMATETC;
        // Stored media are keyed by format number alone and are tried before rendering, so the
        // callback runs only for formats nobody has stored.
        for (const auto& [number, stored] : stored_)
            if (number == offered->Format) {
                medium = stored;
                return S_OK;
            }
        return render_ ? render_(*offered, medium, forClipboard_) : E_FAIL;
    } catch (...) {
        medium = {};
        return E_FAIL;
    }
}

TDataResult TVTDataObject::SetData(const TFormatEtc& format, const TStgMedium& medium) {
    // At least one of the two accepted medium types must be present; otherwise neither the format
    // list nor the stored media change.
    if ((medium.Tymed & (TYMED_HGLOBAL | TYMED_FILE)) == 0) return DV_E_TYMED;
    const bool offered = std::any_of(formats_.begin(), formats_.end(),
                                     [&](const TFormatEtc& f) { return SameFormat(f, format); });
    // A new format joins the offered list, so later queries can find it.
    if (!offered) formats_.push_back(format);
    // A format offered for rendering gets a stored medium too: what a consumer stores wins.
    const auto stored = std::find_if(stored_.begin(), stored_.end(),
                                     [&](const auto& entry) { return entry.first == format.Format; });
    // There is one medium per format number, so storing again replaces the earlier one.
    if (stored != stored_.end())
        stored->second = medium;
    else
        stored_.emplace_back(format.Format, medium);
    if (advises_) {
        // A consumer may unadvise while it is told: the list is walked as it was.
        const std::vector<TAdvise> advises = *advises_;
        for (const TAdvise& advise : advises) {
            SendOnDataChange(advise);
            // A sink may already have removed its own connection. DUnadvise then finds nothing,
            // and its result is deliberately not used.
            if (advise.Stat.Advf & ADVF_ONLYONCE) DUnadvise(advise.Stat.Connection);
        }
    }
    return S_OK;
}

void TVTDataObject::SendOnDataChange(const TAdvise& advise) {
    TStgMedium medium;
    // The sink is called even without data: it gets an empty medium if it asked for none or if
    // GetData fails.
    if (!(advise.Stat.Advf & ADVF_NODATA) && GetData(advise.Stat.FormatEtc, medium) != S_OK) medium = {};
    advise.Sink(advise.Stat.FormatEtc, medium);
}

TDataResult TVTDataObject::DAdvise(const TFormatEtc& format, uint32_t advf, TDataChangeSink sink,
                                   uint32_t& connection) {
    // The connection is zeroed first, so a refused sink leaves no stale number with the caller.
    connection = 0;
    if (!sink) return E_INVALIDARG;
    if (!advises_) advises_ = std::make_unique<std::vector<TAdvise>>();
    const TAdvise advise{{format, advf, nextConnection_++}, std::move(sink)};
    connection = advise.Stat.Connection;
    // A primed sink is called at once, before it enters the list. Combined with ADVF_ONLYONCE,
    // that call uses up the connection, so it is never stored.
    if (advf & ADVF_PRIMEFIRST) {
        SendOnDataChange(advise);
        if (advf & ADVF_ONLYONCE) return S_OK;
    }
    advises_->push_back(advise);
    return S_OK;
}

TDataResult TVTDataObject::DUnadvise(uint32_t connection) {
    // The list exists only after the first DAdvise with a sink, and it stays once emptied. An
    // unknown number therefore gives E_NOTIMPL before that point and OLE_E_NOCONNECTION
    // afterwards.
    if (!advises_) return E_NOTIMPL;
    const auto found = std::find_if(advises_->begin(), advises_->end(),
                                    [&](const TAdvise& a) { return a.Stat.Connection == connection; });
    if (found == advises_->end()) return OLE_E_NOCONNECTION;
    advises_->erase(found);
    return S_OK;
}

// Copies only the connection details, not the sinks. The output is cleared first, so it is empty
// on failure too.
TDataResult TVTDataObject::EnumDAdvise(std::vector<TStatData>& connections) const {
    connections.clear();
    if (!advises_) return OLE_E_ADVISENOTSUPPORTED;
    for (const TAdvise& advise : *advises_)
        connections.push_back(advise.Stat);
    return S_OK;
}

TDataResult TVTDataObject::EnumFormatEtc(int direction, std::unique_ptr<TEnumFormatEtc>& enumerator) const {
    enumerator.reset();
    // Only the get direction is enumerated here. For others, OLE_S_USEREG refers the caller to the
    // registry, and the enumerator stays null.
    if (direction != DATADIR_GET) return OLE_S_USEREG;
    enumerator = std::make_unique<TEnumFormatEtc>(formats_);
    return S_OK;
}

} // namespace lazytree
