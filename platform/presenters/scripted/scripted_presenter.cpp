// The scripted presenter: steps taken while modal dialogs wait, and a record of what the user saw.
#include "omraplatform/scripted_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "framework/text_measure.h"
#include "framework/window_internal.h"

namespace omra {

namespace {

// Turns a key stored in a step's number back into its name for describe; any key outside the three
// listed ones gives "?".
const char *key_name(int key) {
  switch (static_cast<Key>(key)) {
    case Key::Enter: return "Enter";
    case Key::Escape: return "Esc";
    case Key::F1: return "F1";
  }
  return "?";
}

// Names a button answer for describe and for the message box's failure text; any other number
// gives "?".
const char *answer_name(int answer) {
  switch (answer) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return "?";
  }
}

// The dialog must not be null, since its text and id are read directly; the result names the
// dialog in failure messages.
std::string dialog_name(HWND dialog) {
  return "the dialog \"" + dialog->text + "\" (template " + std::to_string(dialog->id) + ")";
}

}  // namespace

// Takes a copy of the dialog's state at this moment, so later steps do not change it; a null
// dialog leaves every field at its default.
DialogView::DialogView(HWND dialog) {
  if (!dialog) return;
  template_id = static_cast<UINT>(dialog->id);
  title = dialog->text;
  rect = dialog->rect;
  const RECT &f = dialog->frame;
  // The client area is the window rect less the frame on each side. For example, a rect 300 wide
  // with frame left 3 and right 3 gives a client right edge of 294.
  client = {0, 0, rect.right - rect.left - f.left - f.right, rect.bottom - rect.top - f.top - f.bottom};
  modal = dialog->modal;
  visible = dialog->visible;
  foreground = dialog->foreground;
  result = dialog->modal_result;
  for (auto &child : dialog->children) {
    ControlView c;
    c.id = child->id;
    c.kind = child->kind;
    c.text = child->text;
    c.visible = child->visible;
    c.enabled = child->enabled;
    // Focus is found by comparing the dialog's focus pointer with each child, so at most one
    // control is marked focused.
    c.focused = dialog->focus == child.get();
    c.checked = child->check == BST_CHECKED;
    c.style = child->style;
    c.rect = child->rect;
    c.text_limit = child->text_limit;
    for (const ListColumn &col : child->columns) {
      c.columns.push_back(col.text);
      c.column_widths.push_back(col.width);
    }
    for (size_t i = 0; i < child->rows.size(); ++i) {
      const ListRow &row = child->rows[i];
      std::vector<std::string> texts = row.texts;
      // Short rows are padded with empty texts up to the column count, so each row has a text for
      // every column. For example, one text in a three-column list becomes three. Longer rows keep
      // all their texts.
      texts.resize(std::max(texts.size(), child->columns.size()));
      c.rows.push_back(texts);
      c.row_data.push_back(row.data);
      // Only the first selected row is kept, because selected_row is set only while it is still
      // negative. With rows 1 and 3 selected, it ends as 1. focused_row instead ends at the last
      // focused row.
      if ((row.state & LVIS_SELECTED) && c.selected_row < 0) c.selected_row = static_cast<int>(i);
      if (row.state & LVIS_FOCUSED) c.focused_row = static_cast<int>(i);
    }
    c.scrolled_to = child->scrolled_to;
    c.tabs = child->tabs;
    c.current_tab = child->current_tab;
    c.has_icon = child->icon != nullptr;
    controls.push_back(std::move(c));
  }
}

// Throws std::out_of_range when no control has the id; has() checks first without throwing.
const ControlView &DialogView::control(int id) const {
  for (const ControlView &c : controls) {
    if (c.id == id) return c;
  }
  throw std::out_of_range("the dialog \"" + title + "\" has no control " + std::to_string(id));
}

bool DialogView::has(int id) const {
  return std::any_of(controls.begin(), controls.end(), [id](const ControlView &c) { return c.id == id; });
}

ScriptedPresenter::ScriptedPresenter() {
  // By default a failure prints the message and aborts the process.
  m_on_failure = [](const std::string &message) {
    std::fprintf(stderr, "scripted presenter: %s\n", message.c_str());
    std::abort();
  };
}

ScriptedPresenter::~ScriptedPresenter() = default;

ScriptedPresenter &ScriptedPresenter::Type(int id, std::string text) {
  // Each builder call appends one step to the queue that RunModal and MessageBox use up in order,
  // and returns the presenter so calls can be chained.
  m_steps.push_back({Action::Type, id, 0, std::move(text), nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::Click(int id) {
  m_steps.push_back({Action::Click, id, 0, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::ClickRow(int id, int row) {
  m_steps.push_back({Action::ClickRow, id, row, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::DoubleClickRow(int id, int row) {
  m_steps.push_back({Action::DoubleClickRow, id, row, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::SelectTab(int id, int index) {
  m_steps.push_back({Action::SelectTab, id, index, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::Press(Key key) {
  // A key press needs no control, so id is 0 and the key travels in number.
  m_steps.push_back({Action::Press, 0, static_cast<int>(key), {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::Focus(int id) {
  m_steps.push_back({Action::Focus, id, 0, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::Answer(int button) {
  m_steps.push_back({Action::Answer, 0, button, {}, nullptr});
  return *this;
}
ScriptedPresenter &ScriptedPresenter::Inspect(std::function<void(const DialogView &)> check) {
  m_steps.push_back({Action::Inspect, 0, 0, {}, std::move(check)});
  return *this;
}

DialogView ScriptedPresenter::Current() const { return DialogView(InnermostDialog()); }

void ScriptedPresenter::fail(const std::string &message) {
  // The message is recorded before the handler runs, so it is in m_failures even if the handler
  // never returns.
  m_failures.push_back(message);
  if (m_on_failure) m_on_failure(message);
}

std::string ScriptedPresenter::describe(const Step &step) {
  switch (step.action) {
    case Action::Type: return "Type(" + std::to_string(step.id) + ", \"" + step.text + "\")";
    case Action::Click: return "Click(" + std::to_string(step.id) + ")";
    case Action::ClickRow: return "ClickRow(" + std::to_string(step.id) + ", " + std::to_string(step.number) + ")";
    case Action::DoubleClickRow:
      return "DoubleClickRow(" + std::to_string(step.id) + ", " + std::to_string(step.number) + ")";
    case Action::SelectTab: return "SelectTab(" + std::to_string(step.id) + ", " + std::to_string(step.number) + ")";
    case Action::Press: return std::string("Press(") + key_name(step.number) + ")";
    case Action::Focus: return "Focus(" + std::to_string(step.id) + ")";
    case Action::Answer: return std::string("Answer(") + answer_name(step.number) + ")";
    case Action::Inspect: return "Inspect";
  }
  return "?";
}

void ScriptedPresenter::perform(HWND dialog, const Step &step) {
  std::string why;
  bool done = true;
  // The child is looked up for every step, including Press, Answer and Inspect, which then ignore
  // it.
  HWND control = detail::find_child(dialog, step.id);
  switch (step.action) {
    case Action::Type: done = UserType(control, step.text, &why); break;
    case Action::Click: done = UserClick(control, &why); break;
    case Action::ClickRow: done = UserClickRow(control, step.number, &why); break;
    case Action::DoubleClickRow:
      // A double click is a click followed by a double click, as the list view reports it.
      done = UserClickRow(control, step.number, &why) &&
             (omra_dialog_of(control)->ended || UserDoubleClickRow(control, step.number, &why));
      break;
    case Action::SelectTab: done = UserSelectTab(control, step.number, &why); break;
    case Action::Press: done = UserPressKey(dialog, static_cast<Key>(step.number), &why); break;
    case Action::Focus: done = UserFocus(control, &why); break;
    case Action::Inspect: step.check(DialogView(dialog)); break;
    // Only MessageBox consumes an Answer step, so one reached inside a modal dialog always fails.
    case Action::Answer:
      done = false;
      why = "no message box is shown";
      break;
  }
  if (!done) fail(describe(step) + " in " + dialog_name(dialog) + " cannot be done: " + why);
}

void ScriptedPresenter::RunModal(HWND dialog) {
  // Steps are taken from the front one at a time until a step ends the dialog.
  while (!dialog->ended) {
    if (m_steps.empty()) {
      fail(dialog_name(dialog) + " waits for the user, but no steps are left; it ends as Cancel");
      // When the steps run out, the dialog is ended as Cancel so the modal loop can return.
      dialog->ended = true;
      dialog->modal_result = IDCANCEL;
      return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    perform(dialog, step);
  }
}

// Keeps each destroyed dialog handle in the order the dialogs closed.
void ScriptedPresenter::DestroyView(HWND dialog) { m_closed.emplace_back(dialog); }

int ScriptedPresenter::MessageBox(HWND owner, const char *text, const char *caption, UINT type) {
  std::vector<int> buttons = MessageBoxButtons(type);
  int answer = MessageBoxDefault(type);
  std::string what = std::string("the message box \"") + text + "\"";
  // Inspect steps before the answer look at the dialog under the box.
  while (!m_steps.empty() && m_steps.front().action == Action::Inspect) {
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // Without an owner, the innermost open dialog is the one inspected.
    step.check(DialogView(owner ? owner : InnermostDialog()));
  }
  if (m_steps.empty()) {
    fail(what + " waits for an answer, but no steps are left; it takes its default button");
  } else if (m_steps.front().action != Action::Answer) {
    fail(what + " waits for an answer, but the next step is " + describe(m_steps.front()) +
         "; it takes its default button");
  } else {
    int wanted = m_steps.front().number;
    // The Answer step is used up even when the box does not offer its button.
    m_steps.pop_front();
    if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) {
      answer = wanted;
    } else {
      fail(what + " has no button " + answer_name(wanted) + "; it takes its default button");
    }
  }
  // Every box is recorded with the answer it returned, whether scripted or its default.
  m_boxes.push_back({text, caption, type, buttons, answer});
  return answer;
}

bool ScriptedPresenter::Help(HWND, const char *file, UINT command, ULONG_PTR data) {
  // A null help file is recorded as an empty string, and the call always reports success.
  m_help.push_back({file ? file : "", command, data});
  return true;
}

bool ScriptedPresenter::ShellOpen(HWND, const char *operation, const char *file, const char *parameters,
                                  const char *directory, int show) {
  // Records the request without opening anything and always reports success.
  m_shell.push_back({operation, file, parameters, directory, show});
  return true;
}

Frame ScriptedPresenter::ControlFrame(HWND control) {
  // Only list views get a frame; other controls and a null control get a zero frame.
  return control && control->kind == ControlKind::ListView ? kListViewFrame : Frame{0, 0, 0, 0};
}

SIZE ScriptedPresenter::MeasureText(HWND, const char *text, int width, UINT format) {
  // Text is measured with a fixed character width and line height.
  return detail::measure_fixed(text, width, format, kCharWidth, kLineHeight);
}

}  // namespace omra
