// The docking framework's fixed texts.
#pragma once

// The docking framework's fixed texts; the formats take their arguments in the order shown.
namespace docking::texts {

// Errors and internal checks.
inline constexpr const char* sInvalidIndex = "Invalid index %d (%d items total)";
// Adjacent literals join without a separator, so the space that ends each piece is part of the
// message. Class names here are plain text and do not follow a rename in the code.
inline constexpr const char* sInvalidParentControl =
    "TvzCustomDockingControl accepts only TvzCustomDockingSite and TCustomDockingContainer as a parent "
    "control";
inline constexpr const char* sParentInChildOperation =
    "Attempt to use parent control in a child-related operation";
inline constexpr const char* sInvalidControlState = "Invalid docking control state";
// One argument, the name, which appears between the quotes.
inline constexpr const char* sCannotInsertChild = "Cannot insert \"%s\" as a child component";
inline constexpr const char* sCannotUndoDeletion = "Cannot undo deletion of docking control";
// Names the dialog in plain words, as sUseSetupForVisible does; if the dialog is renamed, both
// texts have to change.
inline constexpr const char* sCannotDeleteFloating =
    "Docking Controls cannot be deleted in floating mode. Use the "
    "Docking Setup dialog to delete controls in this case.";
// Takes the alignment first, then the container. Both are texts, so a swapped pair would still
// format and only the message would be wrong.
inline constexpr const char* sInvalidAlignment = "Invalid alignment \"%s\" specified for container \"%s\"";
inline constexpr const char* sDockingNotAllowed = "Docking is not allowed";
// Raised by the reader's constructor when the magic bytes differ, and also when the stream is too
// short to hold them.
inline constexpr const char* sInvalidLayoutHeader = "Invalid docking layout stream header";
// Raised for a version below 1 or above kLayoutVersion. A header cut off inside the version ends
// here too, because the missing number is read as 0.
inline constexpr const char* sInvalidLayoutVersion = "Invalid docking layout stream version";
// A block or text that runs past the end of the stream, or a negative length.
inline constexpr const char* sCorruptLayout = "Corrupt docking layout stream";
inline constexpr const char* sInvalidDockingControl = "Invalid docking control";
inline constexpr const char* sDragAndDockKeysEqual = "AutoDragKey and AutoDockKey properties must differ";
inline constexpr const char* sNoMouseModifier = "At least one mouse button modifier must be specified";
inline constexpr const char* sManagerOwnerRequired = "Docking manager as owner required";
inline constexpr const char* sClassContainerNil = "Docking class container is nil";
inline constexpr const char* sFloatingFormOwnerRequired = "TvzCustomFloatingForm as owner required";
// The misspelling is the text users have always seen.
inline constexpr const char* sLayoutLoadError = "Error loading docking layout from the Regitry";
inline constexpr const char* sLayoutSaveError = "Error saving docking layout to the Regitry";
inline constexpr const char* sManagerFormOwner = "TvzDockingManager requires TCustomForm as owner";
inline constexpr const char* sSingleManager =
    "Only single instance of TvzDockingManager on one form is allowed";
inline constexpr const char* sSiteOnFormOnly = "TvzDockingSite can be placed on a form only";
inline constexpr const char* sSingleSite = "Only single instance of TvzDockingSite on one form is allowed";
inline constexpr const char* sSingleSitePerManager =
    "TvzDockingSite: Cannot associate multiple DockSites with one DockingManager";
inline constexpr const char* sSiteOwnerNil = "Docking site's owner cannot have a nil value";
// The argument is a text that stands in the parentheses, not a size in numbers.
inline constexpr const char* sRegionTooSmall = "Too small region to dock to (%s)";
inline constexpr const char* sInvisibleDockTarget = "Docking to invisible control is not allowed";
// Takes the index, then the count: 5 and 3 give "Invalid tab index 5 for 3 total tab count".
inline constexpr const char* sInvalidTabIndex = "Invalid tab index %d for %d total tab count";
inline constexpr const char* sUseSetupForVisible =
    "Use the Docking Setup dialog to change the Visible property of docking controls.";
// Takes the lower bound, then the upper one; the two dots between them are literal, so 0 and 10
// read "0..10".
inline constexpr const char* sValueOutOfBounds = "Property value should be in the bounds %d..%d";
inline constexpr const char* sSiteWithoutManager =
    "vzDockigSite should be associated with vzDockingManager to perform this operation";
// The class name is inserted without quotes, unlike the names in sCannotInsertChild and
// sInvalidAlignment.
inline constexpr const char* sDuplicateClassName = "Class name %s duplicated";
inline constexpr const char* sNoMoreItems = "TIntegerList has no more items";

// Dock menus, buttons and the setup dialog.
inline constexpr const char* sCaptionLabel = "Caption:";
// In menu captions the ampersand is not shown as such: it marks the letter after it as the access
// key, here A. The matching hints carry no marker.
inline constexpr const char* sAlignMenu = "&Align";
inline constexpr const char* sAlignHint = "Set alignment";
// The key is T, which leaves A to sAlignMenu and R to sRenameMenu, so the three can share a menu
// without a clash.
inline constexpr const char* sAutoHideMenu = "Au&to Hide";
inline constexpr const char* sAutoHideHint = "Set auto hide";
inline constexpr const char* sRenameMenu = "&Rename...";
inline constexpr const char* sRenameHint = "Rename";
inline constexpr const char* sSiteDesigner = "Docking Site Designer";
// The three state names describe a condition; sButtonUndock and sButtonHide below name the action
// instead.
inline constexpr const char* sStateHidden = "Hidden";
inline constexpr const char* sStateDocked = "Docked";
inline constexpr const char* sStateUndocked = "Undocked";
// Each alignment comes as a pair: the plain word, and the same word with an access key for menus.
// A change of wording has to be made in both.
inline constexpr const char* sAlignClient = "Client";
// The five alignment captions use the keys C, L, R, T and B. A new wording should keep them
// distinct, since a shared letter no longer picks one item directly.
inline constexpr const char* sAlignClientMenu = "&Client";
inline constexpr const char* sAlignLeft = "Left";
inline constexpr const char* sAlignLeftMenu = "&Left";
inline constexpr const char* sAlignRight = "Right";
inline constexpr const char* sAlignRightMenu = "&Right";
inline constexpr const char* sAlignTop = "Top";
inline constexpr const char* sAlignTopMenu = "&Top";
inline constexpr const char* sAlignBottom = "Bottom";
inline constexpr const char* sAlignBottomMenu = "&Bottom";
// The button texts follow the same pairing of a plain form and a menu form.
inline constexpr const char* sButtonHide = "Hide";
// The key is D, because sButtonHelpMenu uses H.
inline constexpr const char* sButtonHideMenu = "Hi&de";
inline constexpr const char* sButtonUndock = "Undock";
inline constexpr const char* sButtonUndockMenu = "&Undock";
inline constexpr const char* sButtonAutoHide = "Auto Hide";
inline constexpr const char* sButtonAutoHideMenu = "&Auto Hide";
// Reads the same as sButtonAutoHide but is a constant of its own, so the text for the switched-on
// state can change without touching the other.
inline constexpr const char* sButtonAutoHideOn = "Auto Hide";
inline constexpr const char* sButtonAutoHideOnMenu = "&Auto Hide";
inline constexpr const char* sButtonMaximize = "Maximize";
// The key is X, because sButtonMenuMenu uses M. Together the button captions use D, U, A, X, R, C,
// H and M, with A shared only by the two auto hide forms.
inline constexpr const char* sButtonMaximizeMenu = "Ma&ximize";
inline constexpr const char* sButtonRestore = "Restore";
inline constexpr const char* sButtonRestoreMenu = "&Restore";
inline constexpr const char* sButtonCustom = "Custom";
inline constexpr const char* sButtonCustomMenu = "&Custom";
inline constexpr const char* sButtonHelp = "Help";
inline constexpr const char* sButtonHelpMenu = "&Help";
inline constexpr const char* sButtonMenu = "Menu";
// The menu form of the word "Menu", named by the same pattern as the other pairs.
inline constexpr const char* sButtonMenuMenu = "&Menu";

// Tab container.
inline constexpr const char* sTabsMenu = "T&abs";
inline constexpr const char* sTabListHint = "Tab list";
// Has the same text as sAlignTopMenu, and sTabsBottomMenu the same as sAlignBottomMenu, yet they
// stay separate: these set the side the tabs are on, as their hints say.
inline constexpr const char* sTabsTopMenu = "&Top";
inline constexpr const char* sTabsTopHint = "Top orientation";
inline constexpr const char* sTabsBottomMenu = "&Bottom";
inline constexpr const char* sTabsBottomHint = "Bottom orientation";

// The docking hint and the names of dock regions.
inline constexpr const char* sDockHint = "Target: %s\r\nPosition: %s";
// Region names have no access key, since an ampersand would not belong in running text. They
// repeat the words of the alignments but are independent of them.
inline constexpr const char* sRegionLeft = "Left";
inline constexpr const char* sRegionRight = "Right";
inline constexpr const char* sRegionTop = "Top";
inline constexpr const char* sRegionBottom = "Bottom";
// This and sRegionNone have no counterpart among the alignment names, so the two sets cannot
// simply be exchanged.
inline constexpr const char* sRegionInside = "Inside";
inline constexpr const char* sRegionNone = "None";

} // namespace docking::texts
