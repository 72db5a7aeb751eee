// What the user does, as presenters report it: each action checks that a user could do it, changes the
// model, and sends the notification a Win32 control would send, through the message maps.
#include <algorithm>
#include <cctype>

#include "framework/window_internal.h"
#include "omraplatform/presenter.h"
#include "omraplatform/window_model.h"
#include "omraplatform/wnd.h"

namespace omra {
namespace detail {

// Drops the report when the window has no dialog, or its dialog has no presenter or no view yet.
// The caller has already changed the model, so the presenter reads the current state whenever it
// does look.
void changed(HWND window, Change what) {
  HWND dialog = omra_dialog_of(window);
  if (dialog && dialog->presenter && dialog->has_view) dialog->presenter->Changed(window, what);
}

// The same gate as changed, for a single row. The row and column go through unchecked, so callers
// validate them first.
void row_changed(HWND list, RowChange what, int row, int column) {
  HWND dialog = omra_dialog_of(list);
  if (dialog && dialog->presenter && dialog->has_view) dialog->presenter->RowChanged(list, what, row, column);
}

bool notify(HWND control, UINT code, NMHDR *nmhdr) {
  if (!control) return false;
  // The header is filled only when the caller passes one. Commands such as EN_CHANGE and
  // BN_CLICKED pass none.
  if (nmhdr) {
    nmhdr->hwndFrom = control;
    nmhdr->idFrom = static_cast<UINT_PTR>(control->id);
    nmhdr->code = code;
  }
  LRESULT result = 0;
  UINT id = static_cast<UINT>(control->id);
  // The control's own object sees the message first, marked as reflected. If it handles it, the
  // dialog never sees it.
  if (control->attached && !control->is_dialog) {
    AFX_NOTIFY reflected{id, code, nmhdr, &result, true};
    if (control->attached->OnCmdMsg(reflected)) return true;
  }
  // A dialog notifying about itself is its own target. A control with no parent, or whose dialog
  // has no attached object, yields false.
  HWND dialog = control->is_dialog ? control : control->parent;
  if (!dialog || !dialog->attached) return false;
  AFX_NOTIFY n{id, code, nmhdr, &result, false};
  return dialog->attached->OnCmdMsg(n) != FALSE;
}

// When the dialog has a child with that id, the click goes through notify, so the button's own
// object may take it first. Otherwise, for example IDOK with no OK button, the dialog's map gets
// BN_CLICKED directly with no header.
bool command(HWND dialog, UINT id) {
  if (HWND control = find_child(dialog, static_cast<int>(id))) return notify(control, BN_CLICKED);
  if (!dialog || !dialog->attached) return false;
  LRESULT result = 0;
  AFX_NOTIFY n{id, BN_CLICKED, nullptr, &result, false};
  return dialog->attached->OnCmdMsg(n) != FALSE;
}

// Searches only the dialog's direct children, in order. When ids repeat, the first match wins.
HWND find_child(HWND dialog, int id) {
  if (!dialog) return nullptr;
  for (auto &child : dialog->children) {
    if (child->id == id) return child.get();
  }
  return nullptr;
}

// Setting the focus it already has reports nothing. Otherwise the window losing focus and the
// window gaining it each get a Focus report, with the dialog standing in for a null on either
// side. The model changes first, so both reports see the new focus.
void set_focus(HWND dialog, HWND control) {
  if (!dialog || dialog->focus == control) return;
  HWND previous = dialog->focus;
  dialog->focus = control;
  changed(previous ? previous : dialog, Change::Focus);
  changed(control ? control : dialog, Change::Focus);
}

// Empty for anything but a radio button with a parent, and control must be one of its parent's
// children. Example: children A (radio, WS_GROUP), B, C (radio, WS_GROUP), D. For B the walk back
// stops at A, then collects A and B, and stops at C because C starts a new group. A non-radio
// child also ends a group.
std::vector<HWND> radio_group(HWND control) {
  std::vector<HWND> group;
  if (!control || !control->parent || control->kind != ControlKind::RadioButton) return group;
  auto &children = control->parent->children;
  auto is_radio = [](const std::unique_ptr<HWND__> &w) { return w->kind == ControlKind::RadioButton; };
  size_t index = 0;
  while (children[index].get() != control) ++index;
  // Back to the start of the group: a radio button with WS_GROUP, or the first of a run of them.
  while (index > 0 && !(children[index]->style & WS_GROUP) && is_radio(children[index - 1])) --index;
  for (size_t i = index; i < children.size() && is_radio(children[i]); ++i) {
    if (i > index && (children[i]->style & WS_GROUP)) break;
    group.push_back(children[i].get());
  }
  return group;
}

// Used in refusal messages. A control reads like: control 12 ("OK").
std::string window_description(HWND w) {
  if (!w) return "no window";
  if (w->is_dialog) return "dialog \"" + w->text + "\"";
  return "control " + std::to_string(w->id) + " (\"" + w->text + "\")";
}

namespace {

// A control a user can reach: it exists, its dialog is live and not ended, it is shown and enabled.
bool reachable(HWND w, std::string *why) {
  // Stores the reason only when the caller asked for one, and always yields false so each check
  // can return it directly.
  auto refuse = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // The checks run in order, so the reason names the first failure. Only the control's own visible
  // and enabled flags are tested, not its parent's.
  if (!w) return refuse("there is no such control");
  HWND dialog = omra_dialog_of(w);
  if (!dialog || dialog->ended) return refuse("its dialog has ended");
  if (!w->visible) return refuse(window_description(w) + " is hidden");
  if (!w->enabled) return refuse(window_description(w) + " is disabled");
  return true;
}

// The same as reachable's lambda, for the kind-specific refusals of the public actions.
bool refuse(std::string *why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

}  // namespace
}  // namespace detail

using detail::changed;
using detail::reachable;
using detail::refuse;

// Replaces the whole text, as if the user selected all and typed. Focus moves before the text is
// checked, so it moves even when nothing changes.
bool UserType(HWND control, const std::string &text, std::string *why) {
  if (!reachable(control, why)) return false;
  if (control->kind != ControlKind::Edit) return refuse(why, detail::window_description(control) + " is not an edit control");
  if (control->style & ES_READONLY) return refuse(why, detail::window_description(control) + " is read-only");
  detail::set_focus(control->parent, control);
  std::string typed = text;
  // ES_NUMBER filtering comes before the limit. With limit 4, "12a345" becomes "12345", then
  // "1234".
  if (control->style & ES_NUMBER) {
    typed.erase(std::remove_if(typed.begin(), typed.end(), [](unsigned char c) { return !std::isdigit(c); }),
                typed.end());
  }
  // A limit of zero or less means no limit.
  if (control->text_limit > 0 && typed.size() > static_cast<size_t>(control->text_limit)) {
    typed.resize(static_cast<size_t>(control->text_limit));
  }
  // An unchanged result still succeeds, but sends neither a Text report nor EN_CHANGE.
  if (typed == control->text) return true;
  control->text = typed;
  changed(control, Change::Text);
  detail::notify(control, EN_CHANGE);
  return true;
}

// Refuses other kinds before changing anything. Focus and BN_CLICKED come after the check state
// changes, so a click handler reads the new state.
bool UserClick(HWND control, std::string *why) {
  if (!reachable(control, why)) return false;
  switch (control->kind) {
    case ControlKind::PushButton: break;
    case ControlKind::CheckBox:
      // Any nonzero state becomes unchecked, an indeterminate one included, and unchecked becomes
      // checked.
      control->check = control->check ? BST_UNCHECKED : BST_CHECKED;
      changed(control, Change::Check);
      break;
    case ControlKind::RadioButton:
      // Checks this button and unchecks the rest of its group, reporting only the buttons whose
      // state actually changes.
      for (HWND other : detail::radio_group(control)) {
        int check = other == control ? BST_CHECKED : BST_UNCHECKED;
        if (other->check != check) {
          other->check = check;
          changed(other, Change::Check);
        }
      }
      break;
    default: return refuse(why, detail::window_description(control) + " is not a button");
  }
  detail::set_focus(control->parent, control);
  detail::notify(control, BN_CLICKED);
  return true;
}

namespace {

// Checks reachability, then kind, then index. For example, a list with 3 rows refuses row 5 with
// "has no row 5 (it has 3)".
bool check_row(HWND list, int row, std::string *why) {
  if (!reachable(list, why)) return false;
  if (list->kind != ControlKind::ListView) return refuse(why, detail::window_description(list) + " is not a list");
  if (row < 0 || row >= static_cast<int>(list->rows.size())) {
    return refuse(why, "the list " + std::to_string(list->id) + " has no row " + std::to_string(row) + " (it has " +
                           std::to_string(list->rows.size()) + ")");
  }
  return true;
}

// Sets both selected and focused on exactly one row and clears them on all others, keeping the
// other state bits. It sends one Selection report, then moves the dialog's focus to the list.
void select_only(HWND list, int row) {
  for (int i = 0; i < static_cast<int>(list->rows.size()); ++i) {
    UINT &state = list->rows[i].state;
    state = i == row ? (state | LVIS_SELECTED | LVIS_FOCUSED) : (state & ~(LVIS_SELECTED | LVIS_FOCUSED));
  }
  changed(list, Change::Selection);
  detail::set_focus(list->parent, list);
}

}  // namespace

// The selection changes before NM_CLICK goes out, so a handler calling GetNextItem finds the
// clicked row. The item field holds the row, and the sub-item is always 0.
bool UserClickRow(HWND list, int row, std::string *why) {
  if (!check_row(list, row, why)) return false;
  select_only(list, row);
  NMITEMACTIVATE click{{}, row, 0};
  detail::notify(list, NM_CLICK, &click.hdr);
  return true;
}

// Sends only NM_DBLCLK; no NM_CLICK precedes it.
bool UserDoubleClickRow(HWND list, int row, std::string *why) {
  if (!check_row(list, row, why)) return false;
  select_only(list, row);
  NMITEMACTIVATE click{{}, row, 0};
  detail::notify(list, NM_DBLCLK, &click.hdr);
  return true;
}

// Unlike the other actions, this one skips reachability, sends no Change report and no
// notification, and returns nothing. Out-of-range entries in rows are ignored, and a focused value
// of -1 leaves no row focused.
void UserMovesSelection(HWND list, const std::vector<int> &rows, int focused) {
  if (!list || list->kind != ControlKind::ListView) return;
  for (int i = 0; i < static_cast<int>(list->rows.size()); ++i) {
    UINT &state = list->rows[i].state;
    state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (std::find(rows.begin(), rows.end(), i) != rows.end()) state |= LVIS_SELECTED;
    if (i == focused) state |= LVIS_FOCUSED;
  }
}

// Focus moves to the tab control even when the tab is already current. Only a real change updates
// current_tab, reports Tabs, and sends TCN_SELCHANGE with a header that notify fills in.
bool UserSelectTab(HWND tab, int index, std::string *why) {
  if (!reachable(tab, why)) return false;
  if (tab->kind != ControlKind::Tab) return refuse(why, detail::window_description(tab) + " is not a tab control");
  if (index < 0 || index >= static_cast<int>(tab->tabs.size())) {
    return refuse(why, "the tab control " + std::to_string(tab->id) + " has no tab " + std::to_string(index));
  }
  detail::set_focus(tab->parent, tab);
  if (tab->current_tab == index) return true;
  tab->current_tab = index;
  changed(tab, Change::Tabs);
  NMHDR hdr{};
  detail::notify(tab, TCN_SELCHANGE, &hdr);
  return true;
}

// Only a live, unended dialog takes keys. Every handled key returns true, whether or not any
// handler acted.
bool UserPressKey(HWND dialog, Key key, std::string *why) {
  if (!dialog || !dialog->is_dialog || dialog->ended) return refuse(why, "no dialog is waiting for the key");
  switch (key) {
    case Key::Enter: {
      // The focused push button, else the default push button, else IDOK.
      HWND target = dialog->focus && dialog->focus->kind == ControlKind::PushButton ? dialog->focus : nullptr;
      if (!target) {
        for (auto &child : dialog->children) {
          // The low four style bits hold the button type, so this matches only a default push
          // button.
          if (child->kind == ControlKind::PushButton && (child->style & 0xFu) == BS_DEFPUSHBUTTON) {
            target = child.get();
            break;
          }
        }
      }
      if (!target) target = detail::find_child(dialog, IDOK);
      // With no button at all, IDOK still reaches the dialog's map.
      if (!target) {
        detail::command(dialog, IDOK);
        return true;
      }
      // A hidden or disabled default button makes Enter do nothing, as in Win32.
      if (target->visible && target->enabled) detail::notify(target, BN_CLICKED);
      return true;
    }
    case Key::Escape: {
      HWND cancel = detail::find_child(dialog, IDCANCEL);
      // A disabled Cancel button swallows Escape. A hidden but enabled one does not. With no
      // Cancel button, IDCANCEL still goes to the dialog.
      if (cancel && !cancel->enabled) return true;
      detail::command(dialog, IDCANCEL);
      return true;
    }
    case Key::F1: {
      // Names the focused control, or the dialog when nothing inside has focus. Nothing is sent
      // when the dialog has no attached object.
      HELPINFO info{sizeof(HELPINFO), 1, dialog->focus ? dialog->focus->id : dialog->id,
                    dialog->focus ? dialog->focus : dialog};
      if (dialog->attached) dialog->attached->OnHelpInfo(&info);
      return true;
    }
  }
  // Reached only for a key value outside the cases above.
  return false;
}

// Static, icon and group-box controls are refused. Any other reachable kind takes focus, and
// set_focus reports only an actual move.
bool UserFocus(HWND control, std::string *why) {
  if (!reachable(control, why)) return false;
  switch (control->kind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::GroupBox: return refuse(why, detail::window_description(control) + " cannot take the focus");
    default: break;
  }
  detail::set_focus(control->parent, control);
  return true;
}

}  // namespace omra
