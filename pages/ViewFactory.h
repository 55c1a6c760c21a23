// The view factory: the program-wide registry from a view kind (VIEW_* of frame/ViewRecords.h) to
// the constructor of its view class. The page (TMultiViewMain) makes every view through it
// (a new, split, replaced or loaded view); the pages never include a view's header.
//
// A view kind registers once, before the first page is made (the program entry does it for
// every view class it links):
//   RegisterViewClass<TReport>(VIEW_REPORT);
// or with a function of its own through RegisterViewKind. Every view constructor takes the
// same five arguments (page, tree node, attribute history or null, view data or null,
// attributes or null) and is made only here.
//
// What the page makes for a kind nobody registered: NewView and LoadPage the empty view
// (TEmptyView with no history and no data); ReplaceView the registered quote board
// without attributes (it takes its defaults), or the empty view when no quote board is
// registered either.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "elib/EArray.h"
#include "pages/ViewDefaults.h"

class TMultiViewMain;
class TMultiViewChild;
struct TreeNode;

// The attribute history of a view (the attributes of the views it replaced, newest last).
using ViewHistory = EArray<VIEW_ATTR_12>;
constexpr int kViewHistoryStep = 20;

using ViewConstructor = std::function<TMultiViewChild *(TMultiViewMain *page, TreeNode *node, ViewHistory *history,
                                                         MVCDATA_12 *data, const VIEW_ATTR_12 *attributes)>;

// Registers the constructor of a kind (an empty function removes the kind).
void RegisterViewKind(int16_t kind, ViewConstructor make);
// The constructor of a kind, or null when none is registered.
const ViewConstructor *RegisteredViewKind(int16_t kind);
// Forgets every kind (tests).
void ClearViewKinds();

// Registers a form class T whose constructor takes the five arguments; the form's OnCreate
// runs once it is constructed.
template <class T>
void RegisterViewClass(int16_t kind) {
  RegisterViewKind(kind, [](TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                            const VIEW_ATTR_12 *attributes) -> TMultiViewChild * {
    T *view = new T(page, node, history, data, attributes);
    view->AfterConstruction();
    return view;
  });
}
