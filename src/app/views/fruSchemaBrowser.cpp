/*
 * Fills a lazy tree with the server's databases and, beneath each one that is expanded, its
 * procedures and functions. Refresh builds the top level and opens the connection's own database;
 * expanding a database makes the tree call InitChildren, which queries that database's routines at
 * that moment. Each node carries a TSchemaItemData, constructed by AddNode inside the tree's node
 * memory and read back through Data by the text, image and selection code. The commands act on the
 * focused node, so ShowRoutine and the popup handler move focus and selection together.
 */
#include "app/views/fruSchemaBrowser.h"

#include <strings.h>

#include "app/common/duVeltraneCommon.h"
#include "core/uDBAConnection.h"
#include "core/uIdentifierManager.h"
#include "core/uStringUtils.h"
#include "imaging/uPngImageList.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/Messages.h"

#include <new>

namespace app {

// The numbers are positions in the ilObjects image list, so its order and this switch have to
// change together. Kinds without an entry, such as skUnknown, get -1, which stands for no image.
int SchemaItemImage(TSchemaItemData::TKind kind) {
    switch (kind) {
    case TSchemaItemData::skSchema:
        return 0;
    case TSchemaItemData::skProcedure:
        return 1;
    case TSchemaItemData::skFunction:
        return 2;
    default:
        return -1;
    }
}

std::vector<TSchemaItemData> ReadSchemaDatabases(core::IDBAConnection& connection) {
    rtl::TStringList names;
    core::QueryColumnToStrings(&connection, "show databases", 0, &names);
    std::vector<TSchemaItemData> databases;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        // The whole name is compared, without regard to case: "mysql" and "Information_Schema" are
        // left out, while "mysql_old" stays.
        if (strcasecmp(name.c_str(), "INFORMATION_SCHEMA") == 0 || strcasecmp(name.c_str(), "MYSQL") == 0)
            continue;
        databases.push_back({name, name, TSchemaItemData::skSchema});
    }
    return databases;
}

std::vector<TSchemaItemData> ReadSchemaRoutines(core::IDBAConnection& connection,
                                                const std::string& database) {
    // The name is written as a quoted literal: a database name may hold a quote.
    const auto query = connection.CreateQuery(
        "SELECT R.ROUTINE_NAME, R.ROUTINE_TYPE, R.DTD_IDENTIFIER FROM INFORMATION_SCHEMA.ROUTINES R WHERE "
        "R.ROUTINE_SCHEMA = " +
            core::QuoteEscapedBuffer(database, core::TEscapeMode::Quote),
        true);
    query->Open();
    std::vector<TSchemaItemData> routines;
    for (; !query->Eof(); query->Next()) {
        const std::string name = query->Fields()[0]->AsString();
        // For a function `total` whose DTD_IDENTIFIER is `int`, the tree shows "total: int" while
        // name stays "total", since lookups and qualified names are built from name alone.
        // Whatever is not exactly "PROCEDURE" is taken as a function.
        if (query->Fields()[1]->AsString() == "PROCEDURE")
            routines.push_back({name, name, TSchemaItemData::skProcedure});
        else
            routines.push_back(
                {name, name + ": " + query->Fields()[2]->AsString(), TSchemaItemData::skFunction});
    }
    return routines;
}

using lazytree::PLazyNode;

TfrmSchemaBrowser::TfrmSchemaBrowser(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection)
    : ui::TFrame(owner), tvObjects(new lazytree::TLazyStringTree(this)), connection_(std::move(connection)) {
    RTL_ASSERT(connection_);
    SetName("frmSchemaBrowser");
    SetBounds(0, 0, 220, 300);
    tvObjects->SetName("tvObjects");
    tvObjects->SetParent(this);
    tvObjects->SetAlign(ui::alClient);
    lazytree::TLazyTreeModel& tree = tvObjects->Tree();
    // Reserves room for one record in each node. It has to be set before the first node is added,
    // because AddNode constructs the record in that room.
    tree.SetNodeDataSize(sizeof(TSchemaItemData));
    if (dmVeltraneCommon) tvObjects->SetImages(dmVeltraneCommon->ilObjects);
    tree.SetSelectionOptions(tree.Options().SelectionOptions +
                             lazytree::TVTSelectionOptions{lazytree::toRightClickSelect});
    tree.SetPaintOptions(tree.Options().PaintOptions - lazytree::TVTPaintOptions{lazytree::toShowTreeLines});
    lazytree::TVTHeader& header = tvObjects->Header();
    header.SetOptions(header.Options() +
                      lazytree::TVTHeaderOptions{lazytree::hoAutoResize, lazytree::hoAutoSpring});
    header.SetStyle(lazytree::hsXPStyle);
    header.Columns().Add().SetText(u"Name");
    header.SetSortColumn(0);
    tree.SetIndent(16);

    tvObjects->OnGetText = [this](lazytree::TCustomLazyStringTree&, PLazyNode node, lazytree::TColumnIndex,
                                  lazytree::TVSTTextType,
                                  std::u16string& text) { text = rtl::Utf8ToUtf16(Data(node)->displayText); };
    // Also called while the tree itself goes: only the tree is asked.
    tree.OnFreeNode = [](lazytree::TLazyTreeModel& sender, PLazyNode node) {
        // The record was made by placement new, so its strings are released only by this explicit
        // destructor call; the memory around it stays the tree's.
        std::destroy_at(sender.GetNodeData<TSchemaItemData>(node));
    };
    tree.OnInitChildren = [this](lazytree::TLazyTreeModel&, PLazyNode node, uint32_t& childCount) {
        InitChildren(node, childCount);
    };
    // Nothing is left to do here: AddNode has already filled the record and marked the node
    // initialized.
    tree.OnInitNode = [](lazytree::TLazyTreeModel&, PLazyNode, PLazyNode, lazytree::TLazyNodeInitStates&) {};
    tvObjects->OnGetImageIndex = [this](lazytree::TBaseLazyTree&, PLazyNode node, lazytree::TVTImageKind kind,
                                        lazytree::TColumnIndex, bool&, int& imageIndex) {
        if (kind == lazytree::ikNormal || kind == lazytree::ikSelected)
            imageIndex = SchemaItemImage(Data(node)->kind);
    };
    tvObjects->OnDblClick = [this](ui::TObject*) { OpenFocusedRoutine(); };
    tvObjects->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) {
        if (key == ui::VK_RETURN) OpenFocusedRoutine();
    };
}

TSchemaItemData* TfrmSchemaBrowser::Data(PLazyNode node) const {
    return tvObjects->Tree().GetNodeData<TSchemaItemData>(node);
}

// The node's record lives in the tree's own node memory; OnFreeNode destroys it.
void TfrmSchemaBrowser::AddNode(PLazyNode parent, const TSchemaItemData& item, bool hasChildren) {
    lazytree::TLazyTreeModel& tree = tvObjects->Tree();
    PLazyNode node = tree.AddChild(parent);
    // The node's memory holds no record until this line, so it comes before anything that may ask
    // for the node's text or image.
    new (Data(node)) TSchemaItemData(item);
    node->States.Include(lazytree::nsInitialized);
    // Lets a database be expanded although it has no child nodes yet; they are requested through
    // OnInitChildren.
    if (hasChildren) node->States.Include(lazytree::nsHasChildren);
}

// Expansion and selection are lost, as every node is made anew. The tree is cleared before the
// query, so a failing query leaves it empty, with the update still closed by the scope exit.
void TfrmSchemaBrowser::Refresh() {
    lazytree::TLazyTreeModel& tree = tvObjects->Tree();
    tree.BeginUpdate();
    const rtl::ScopeExit endUpdate([&] { tree.EndUpdate(); });
    tree.Clear();
    const std::string configured = connection_->GetDatabase();
    for (const auto& database : ReadSchemaDatabases(*connection_)) {
        AddNode(nullptr, database, true);
        // AddNode has just appended this database, so the root's last child is its node. Expanding
        // it reads its routines at once.
        if (strcasecmp(database.name.c_str(), configured.c_str()) == 0)
            tree.SetExpanded(tree.RootNode()->LastChild, true);
    }
}

void TfrmSchemaBrowser::ShowRoutine(const std::string& database, const std::string& name,
                                    TSchemaItemData::TKind kind) {
    lazytree::TLazyTreeModel& tree = tvObjects->Tree();
    // Looks only at direct children that already exist, so a database must be expanded before its
    // routines can be found. The kind is compared too, since a procedure and a function may share
    // a name.
    const auto find = [&](PLazyNode parent, const std::string& text, TSchemaItemData::TKind wanted) {
        for (PLazyNode node = parent->FirstChild; node; node = node->NextSibling)
            if (Data(node)->kind == wanted && strcasecmp(Data(node)->name.c_str(), text.c_str()) == 0)
                return node;
        return PLazyNode{};
    };
    PLazyNode schema = find(tree.RootNode(), database, TSchemaItemData::skSchema);
    if (!schema) {
        // A database missing from the tree may be new, so the whole list is read once more. One
        // that ReadSchemaDatabases leaves out, such as "mysql", is still not found, and the call
        // ends without selecting anything.
        Refresh();
        schema = find(tree.RootNode(), database, TSchemaItemData::skSchema);
        if (!schema) return;
    } else {
        // Its routines are read again when it expands below.
        tree.ResetNode(schema);
        // The reset takes these states away; without them the node would not count as filled and
        // expandable. Its record is kept and supplies the database name for the new query.
        schema->States.Include(lazytree::nsInitialized);
        schema->States.Include(lazytree::nsHasChildren);
    }
    // InitChildren runs within this call, so the search that follows sees the fresh routines. If
    // the routine is not among them, the database just stays expanded.
    tree.SetExpanded(schema, true);
    if (PLazyNode routine = find(schema, name, kind)) {
        tree.UnselectAll();
        tree.SetFocusedNode(routine);
        tree.SetSelected(routine, true);
    }
}

// The count has to equal the nodes added here: three routines give 3, a database without routines
// 0. It is zeroed first, so a node that is no database reports no children.
void TfrmSchemaBrowser::InitChildren(PLazyNode node, uint32_t& childCount) {
    lazytree::TLazyTreeModel& tree = tvObjects->Tree();
    tree.BeginUpdate();
    const rtl::ScopeExit endUpdate([&] { tree.EndUpdate(); });
    childCount = 0;
    const TSchemaItemData& schema = *Data(node);
    if (schema.kind != TSchemaItemData::skSchema) return;
    for (const auto& routine : ReadSchemaRoutines(*connection_, schema.name)) {
        AddNode(node, routine, false);
        ++childCount;
    }
}

// With no focused node the item is reset to its defaults. A routine's name comes back qualified
// but unquoted: `total` in `shop` gives "shop.total". A database keeps its plain name, and
// displayText is left as it was.
void TfrmSchemaBrowser::GetSelectedItem(TSchemaItemData& item) const {
    PLazyNode node = tvObjects->Tree().FocusedNode();
    if (!node) {
        item = {};
        return;
    }
    item = *Data(node);
    if (item.kind == TSchemaItemData::skProcedure || item.kind == TSchemaItemData::skFunction)
        item.name = Data(node->Parent)->name + "." + item.name;
}

// Both parts are quoted separately, so a dot inside either name cannot be mistaken for the
// separator. The result is empty when no routine is focused.
std::string TfrmSchemaBrowser::SelectedRoutineQuotedName(const core::TIdentifierManager& manager) const {
    PLazyNode node = tvObjects->Tree().FocusedNode();
    if (!node || Data(node)->kind == TSchemaItemData::skSchema ||
        Data(node)->kind == TSchemaItemData::skUnknown)
        return {};
    return manager.QuoteIdentifier(Data(node->Parent)->name) + "." +
           manager.QuoteIdentifier(Data(node)->name);
}

// The handler keeps only the pointer, so the menu must live as long as the tree can ask for it.
void TfrmSchemaBrowser::SetPopupMenu(ui::TPopupMenu* menu) {
    // A right click selects the node under the mouse; over empty space the menu's commands act on no
    // node, not on the one selected before.
    tvObjects->OnGetPopupMenu = [menu](lazytree::TBaseLazyTree& sender, PLazyNode node,
                                       lazytree::TColumnIndex, ui::TPoint, bool&, ui::TPopupMenu*& shown) {
        if (!node) {
            sender.Tree().UnselectAll();
            sender.Tree().SetFocusedNode(nullptr);
        }
        shown = menu;
    };
}

// Only the tree changes; no statement goes to the server.
void TfrmSchemaBrowser::DeleteFocusedNode() {
    if (PLazyNode node = tvObjects->Tree().FocusedNode()) tvObjects->Tree().RemoveNode(node);
}

void TfrmSchemaBrowser::FocusTree() {
    if (tvObjects->CanFocus()) tvObjects->SetFocus();
}

// Serves both double click and Enter. On a database it does nothing, and OnOpen receives the
// qualified, unquoted name from GetSelectedItem.
void TfrmSchemaBrowser::OpenFocusedRoutine() {
    TSchemaItemData item;
    GetSelectedItem(item);
    if (OnOpen && (item.kind == TSchemaItemData::skProcedure || item.kind == TSchemaItemData::skFunction))
        OnOpen(item.name, item.kind);
}

} // namespace app
