/*
 * Checks the data object behind drags and the clipboard, and the registry that tells which formats
 * a tree class can offer. A data object gets its formats, a clipboard flag and a render function;
 * GetData answers from a medium stored by SetData if there is one and otherwise renders, and
 * storing data also notifies the advise sinks. Most tests use bare format numbers and no tree, so
 * the object can be followed by itself. The registry is shared by the process, so the fixture
 * empties it before and after each test.
 */
#include "lazytree/exchange/LazyTreeDataObject.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lazytree {
namespace {

class DataObjectTest : public uitest::UiTest {
protected:
    void SetUp() override { TClipboardFormatList::Clear(); }
    void TearDown() override { TClipboardFormatList::Clear(); }
};

TEST_F(DataObjectTest, QueryGetDataClimbsTheCodeLadder) {
    // Queries compare formats only, so the render function may be null here.
    TVTDataObject empty({}, false, nullptr);
    EXPECT_EQ(empty.QueryGetData(TFormatEtc{1}), DV_E_FORMATETC);
    TVTDataObject object({TFormatEtc{1}}, false, nullptr);
    // Each refused request differs from the offered format in a single field, which ties every
    // code to its cause. The last case passes because one shared medium type is enough.
    const struct {
        TFormatEtc request;
        TDataResult result;
    } cases[] = {
        {TFormatEtc{2}, DV_E_FORMATETC},
        {TFormatEtc{1, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE}, DV_E_TYMED},
        {TFormatEtc{1, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
        {TFormatEtc{1, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
        {TFormatEtc{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_FILE}, S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object.QueryGetData(c.request), c.result) << c.request.Format << " " << c.request.Tymed;
}

TEST_F(DataObjectTest, GetDataRendersOrSharesTheStoredMediumAndRefusesATargetDevice) {
    // Stays at 1 to the end: once a medium is stored, the renderer is not called again for that
    // format.
    int renders = 0;
    TVTDataObject object({TFormatEtc{13}}, true, [&](const TFormatEtc& f, TStgMedium& m, bool forClipboard) {
        ++renders;
        EXPECT_TRUE(forClipboard);
        m = {TYMED_HGLOBAL, "rendered " + std::to_string(f.Format)};
        return S_OK;
    });
    TStgMedium medium;
    EXPECT_EQ(object.GetData(TFormatEtc{13}, medium), S_OK);
    EXPECT_EQ(medium.Data, "rendered 13");
    // Any non-null device pointer leads to refusal, even though the format itself is offered.
    const int device = 0;
    EXPECT_EQ(object.GetData(TFormatEtc{13, &device}, medium), DV_E_FORMATETC);

    EXPECT_EQ(object.SetData(TFormatEtc{13}, {TYMED_HGLOBAL, "first"}), S_OK);
    // Storing a format again replaces its medium, so the list of formats does not grow.
    EXPECT_EQ(object.SetData(TFormatEtc{13}, {TYMED_HGLOBAL, "second"}), S_OK);
    EXPECT_EQ(object.GetData(TFormatEtc{13}, medium), S_OK);
    EXPECT_EQ(medium.Data, "second");
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(object.Formats().size(), 1u);

    // Storing a format that was not offered adds it to the list, provided its medium type is
    // accepted.
    EXPECT_EQ(object.SetData(TFormatEtc{99}, {TYMED_HGLOBAL, "new"}), S_OK);
    EXPECT_EQ(object.QueryGetData(TFormatEtc{99}), S_OK);
    EXPECT_EQ(object.SetData(TFormatEtc{98}, {TYMED_GDI, ""}), DV_E_TYMED);

    // An exception from the renderer must not reach the caller. It becomes E_FAIL, and the medium
    // is emptied so that stale data cannot pass for an answer.
    TVTDataObject failing({TFormatEtc{1}}, false, [](const TFormatEtc&, TStgMedium&, bool) -> TDataResult {
        throw std::runtime_error("render");
    });
    medium.Data = "stale";
    EXPECT_EQ(failing.GetData(TFormatEtc{1}, medium), E_FAIL);
    EXPECT_EQ(medium.Data, "");
    EXPECT_EQ(TVTDataObject({TFormatEtc{1}}, false, nullptr).GetData(TFormatEtc{1}, medium), E_FAIL);
}

TEST_F(DataObjectTest, EnumeratorNextSkipResetAndClone) {
    TVTDataObject object({TFormatEtc{1}, TFormatEtc{2}, TFormatEtc{3}}, false, nullptr);
    std::unique_ptr<TEnumFormatEtc> e;
    // Only the direction for getting data can be enumerated; the other leaves the pointer null.
    EXPECT_EQ(object.EnumFormatEtc(DATADIR_SET, e), OLE_S_USEREG);
    EXPECT_EQ(e, nullptr);
    ASSERT_EQ(object.EnumFormatEtc(DATADIR_GET, e), S_OK);
    TFormatEtc got[4];
    uint32_t fetched = 9;
    EXPECT_EQ(e->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(got[0].Format, 1);
    std::unique_ptr<TEnumFormatEtc> clone;
    EXPECT_EQ(e->Clone(clone), S_OK);
    // Four are asked for and two are left. That still counts as success, with the true number in
    // fetched; S_FALSE comes only when nothing is left.
    EXPECT_EQ(e->Next(4, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[1].Format, 3);
    EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // The clone goes on from where it was made.
    EXPECT_EQ(clone->Skip(3), S_FALSE);
    // Two formats were left for the clone. The failed skip of 3 did not move it, or this skip of 2
    // could not succeed.
    EXPECT_EQ(clone->Skip(2), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_FALSE);
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].Format, 1);
}

// Consumers hear of stored data: with the data of the format they asked for, without it, or once.
TEST_F(DataObjectTest, AdviseSinksHearOfStoredDataUntilTheyUnadvise) {
    TVTDataObject object({TFormatEtc{13}}, false, [](const TFormatEtc&, TStgMedium& m, bool) {
        m = {TYMED_HGLOBAL, "rendered"};
        return S_OK;
    });
    // Starts with one entry, so that the failing call can be seen to empty the list.
    std::vector<TStatData> listed{TStatData{}};
    EXPECT_EQ(object.EnumDAdvise(listed), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_TRUE(listed.empty());
    // Before the first DAdvise the answer is E_NOTIMPL; once connections have been made, an
    // unknown one gives OLE_E_NOCONNECTION.
    EXPECT_EQ(object.DUnadvise(1), E_NOTIMPL);

    std::string heard;
    // Makes a sink that appends "name:format=data " to heard. The inner function outlives this
    // call, so it holds name by value and only heard by reference.
    const auto sink = [&heard](const char* name) {
        return [&heard, name](const TFormatEtc& f, const TStgMedium& m) {
            heard += std::string(name) + ":" + std::to_string(f.Format) + "=" + m.Data + " ";
        };
    };
    uint32_t data = 0, bare = 0, once = 0, primed = 0;
    EXPECT_EQ(object.DAdvise(TFormatEtc{13}, 0, sink("data"), data), S_OK);
    EXPECT_EQ(object.DAdvise(TFormatEtc{13}, ADVF_NODATA, sink("bare"), bare), S_OK);
    EXPECT_EQ(object.DAdvise(TFormatEtc{13}, ADVF_ONLYONCE, sink("once"), once), S_OK);
    EXPECT_EQ(object.DAdvise(TFormatEtc{13}, ADVF_PRIMEFIRST, sink("primed"), primed), S_OK);
    EXPECT_EQ(heard, "primed:13=rendered ") << "asked to hear at once";
    // A null sink is refused and adds no connection, as the count of four below confirms.
    EXPECT_EQ(object.DAdvise(TFormatEtc{13}, 0, nullptr, primed), E_INVALIDARG);
    ASSERT_EQ(object.EnumDAdvise(listed), S_OK);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1].Advf, ADVF_NODATA);
    EXPECT_EQ(listed[2].Connection, once);

    heard.clear();
    EXPECT_EQ(object.SetData(TFormatEtc{13}, {TYMED_HGLOBAL, "stored"}), S_OK);
    // Sinks are called in the order in which they were added, and the one with ADVF_NODATA gets an
    // empty medium.
    EXPECT_EQ(heard, "data:13=stored bare:13= once:13=stored primed:13=stored ");
    heard.clear();
    EXPECT_EQ(object.DUnadvise(data), S_OK);
    EXPECT_EQ(object.DUnadvise(data), OLE_E_NOCONNECTION);
    // Storing format 7 also calls the sinks that asked for 13, and they get the medium stored for
    // 13, not "other".
    EXPECT_EQ(object.SetData(TFormatEtc{7}, {TYMED_HGLOBAL, "other"}), S_OK);
    EXPECT_EQ(heard, "bare:13= primed:13=stored ") << "once is gone; each hears of its own format";
    ASSERT_EQ(object.EnumDAdvise(listed), S_OK);
    EXPECT_EQ(listed.size(), 2u);
}

TEST_F(DataObjectTest, RegistryNamesSortsFindsTheLaterEntryAndFiltersByTreeClass) {
    TClipboardFormatList::Register(13, &TreeClassOf<TBaseLazyTree>, 200);
    // Format 0 is not taken, so these four calls leave three entries.
    TClipboardFormatList::Register(0, &TreeClassOf<TBaseLazyTree>, 1);
    const uint16_t html =
        TClipboardFormatList::Register("HTML Format", &TreeClassOf<TCustomLazyStringTree>, 100);
    TClipboardFormatList::Register(html, &TreeClassOf<TBaseLazyTree>, 300); // its registered name
    ASSERT_EQ(TClipboardFormatList::Entries().size(), 3u);
    EXPECT_EQ(TClipboardFormatList::Entries()[0].Description, "HTML Format");
    EXPECT_EQ(TClipboardFormatList::Entries()[1].Description, "Unicode text");
    EXPECT_GE(html, 0xC000);
    EXPECT_EQ(ui::RegisterClipboardFormat("html format"), html);
    // Two entries share this name; the search ignores case and returns the later one, with
    // priority 300.
    EXPECT_EQ(TClipboardFormatList::Find("html FORMAT"), &TClipboardFormatList::Entries()[2]);

    TLazyStringTree stringTree(nullptr);
    TBaseLazyTree baseTree(nullptr);
    // Clearing after the trees exist leaves exactly the two entries below, whatever their
    // construction has registered.
    TClipboardFormatList::Clear();
    TClipboardFormatList::Register("HTML Format", &TreeClassOf<TCustomLazyStringTree>, 100);
    TClipboardFormatList::Register(13, &TreeClassOf<TBaseLazyTree>, 200);
    TClipboardFormats forString(stringTree), forBase(baseTree);
    EXPECT_EQ(forString.Add("HTML Format"), 0);
    EXPECT_EQ(forString.Add("Unicode text"), 1);
    // Adding a name twice returns its existing place, while -1 stands for a name that is unknown
    // or registered for a class the tree does not belong to.
    EXPECT_EQ(forString.Add("Unicode text"), 1);
    EXPECT_EQ(forString.Add("Unknown"), -1);
    EXPECT_EQ(forBase.Add("HTML Format"), -1);
    EXPECT_EQ(TClipboardFormatList::Formats(stringTree, &forString.Names()).size(), 2u);
    // An empty list of names lets nothing through, whereas a null pointer means no filter by name,
    // only by class.
    const std::vector<std::string> none;
    EXPECT_TRUE(TClipboardFormatList::Formats(stringTree, &none).empty());
    EXPECT_EQ(TClipboardFormatList::Formats(baseTree, nullptr).size(), 1u);
}

} // namespace
} // namespace lazytree
