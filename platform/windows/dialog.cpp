// Dialogs over QDialog: each control of the template becomes the Qt widget of its kind,
// placed by dialog units.
#include "platform/windows/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "platform/dos/dos_file.h"
#include "platform/windows/qt/objects.h"
#include "platform/windows/user.h"

namespace win {
namespace {

// Dialog base units of a font, as Windows measures them.
struct BaseUnits {
  int x;
  int y;
};

// The average letter width, rounded to the nearest pixel: 52 letters measuring 364 pixels give 364
// / 26 = 14, and (14 + 1) / 2 = 7. The lower bound of 1 keeps a tiny font from collapsing all
// widths to zero.
BaseUnits Measure(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2), metrics.height()};
}

// Multiplies before dividing, so that only the final result is truncated: with units of 7 by 16, x
// = 10 becomes 70 / 4 = 17 and y = 10 becomes 160 / 8 = 20.
QRect ToPixels(const BaseUnits& units, int x, int y, int width, int height) {
  return QRect(x * units.x / 4, y * units.y / 8, width * units.x / 4, height * units.y / 8);
}

// Null both for an unknown id and for a control that is not a button.
QAbstractButton* Button(HWND dialog, int id) {
  return qobject_cast<QAbstractButton*>(qt::DialogControl(dialog, id));
}

}  // namespace

namespace qt {

// The widget of a dialog object, with its controls by id.
class DialogWidget final : public QDialog {
 public:
  // Runs while the Dialog is still being constructed, so it may only store the reference, not call
  // through it.
  DialogWidget(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog(dialog) {}

  Dialog& dialog;
  // Filled by Dialog's constructor. Qt's parent-child ownership deletes the widgets; the map only
  // points to them.
  std::map<int, QWidget*> controls;
  // Set by Dialog's destructor. From then on `dialog` refers to a destroyed object and must not be
  // used.
  bool detached = false;

 private:
  // Escape and the close button: IDCANCEL, through the dialog's handlers.
  void reject() override {
    if (detached) {
      QDialog::reject();
    } else {
      // The dialog's handlers may answer IDCANCEL themselves, in which case Escape or the close
      // button leaves the dialog open. Otherwise DefaultResponse ends it through done(), which
      // does not come back to reject().
      dialog.SendCommand(IDCANCEL);
    }
  }
};

QWidget* DialogControl(HWND dialog, int id) {
  auto* widget = dynamic_cast<DialogWidget*>(Widget(dialog));
  if (widget == nullptr) return nullptr;
  const auto found = widget->controls.find(id);
  return found == widget->controls.end() ? nullptr : found->second;
}

}  // namespace qt

// Builds a square image whose side is the number of rows, one character per pixel. An unknown
// module or name gives a null image.
QImage LoadIconImage(HINSTANCE module, const char* name) {
  if (module == nullptr || name == nullptr) return {};
  const auto found = module->icons.find(name);
  if (found == module->icons.end()) return {};
  const IconTemplate& icon = found->second;
  const int size = static_cast<int>(icon.rows.size());
  QImage image(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y) {
    const std::string& row = icon.rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < size && x < static_cast<int>(row.size()); ++x) {
      const char letter = row[static_cast<std::size_t>(x)];
      // '0' to '9' select palette entries 0 to 9 and 'A' onwards 10 and up, so 'C' is 67 - 65 + 10
      // = 12. An index beyond the palette is drawn black.
      const std::size_t index =
          static_cast<std::size_t>(letter >= 'A' ? letter - 'A' + 10 : letter - '0');
      const COLORREF colour = index < icon.palette.size() ? icon.palette[index] : 0;
      image.setPixel(x, y, qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    }
  }
  return image;
}

// Creates the widget first, then fills it from the template. Without a matching template the
// dialog stays empty but is still a valid object.
Dialog::Dialog(Window* parent, const char* resourceName, HINSTANCE module)
    : WindowObject(std::make_unique<qt::Host>(new qt::DialogWidget(*this, qt::Widget(parent)))) {
  QDialog& self = Widget();
  const DialogTemplate* found = nullptr;
  if (module != nullptr && resourceName != nullptr) {
    const auto entry = module->dialogs.find(resourceName);
    if (entry != module->dialogs.end()) found = &entry->second;
  }
  if (found == nullptr) return;
  const DialogTemplate& dialog = *found;
  self.setWindowTitle(QString::fromStdString(dialog.caption));
  self.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Measured once from the dialog's own font, so that the dialog's size and its controls' places
  // share one scale.
  const BaseUnits units = Measure(self.font());
  self.setFixedSize(ToPixels(units, 0, 0, dialog.width, dialog.height).size());

  QButtonGroup* radioGroup = nullptr;
  std::vector<QWidget*> groupBoxes;
  for (const ControlTemplate& control : dialog.controls) {
    const QString text = QString::fromStdString(control.text);
    QWidget* widget = nullptr;
    // A radio group is a run of consecutive radio buttons; a group flag or any other kind of
    // control ends it. Radios A (flagged), B, C (flagged), D form the groups A-B and C-D. Without
    // explicit groups Qt would treat all radio buttons of the same parent as one.
    if (control.group || control.kind != ControlKind::RadioButton) radioGroup = nullptr;
    switch (control.kind) {
      case ControlKind::Static:
        widget = new QLabel(text, &self);
        break;
      case ControlKind::Edit:
        widget = new QLineEdit(text, &self);
        break;
      case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, &self);
        if (radioGroup == nullptr) radioGroup = new QButtonGroup(&self);
        radioGroup->addButton(radio);
        widget = radio;
        break;
      }
      case ControlKind::CheckBox:
        widget = new QCheckBox(text, &self);
        break;
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, &self);
        // Qt makes push buttons in a dialog auto-default, which would let a focused button take
        // over Enter from the template's default button.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        widget = button;
        break;
      }
      case ControlKind::GroupBox:
        widget = new QGroupBox(text, &self);
        // The box is a sibling of the controls it frames, not their parent, so the mouse must pass
        // through it.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        groupBoxes.push_back(widget);
        break;
      case ControlKind::Icon: {
        auto* label = new QLabel(&self);
        const QImage image = LoadIconImage(module, control.text.c_str());
        label->setPixmap(QPixmap::fromImage(image));
        widget = label;
        break;
      }
    }
    const QRect place = ToPixels(units, control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::Icon) {
      // Icons take only their position from the template; their size is fixed in pixels and does
      // not scale with the font.
      widget->setGeometry(place.x(), place.y(), 32, 32);
    } else {
      widget->setGeometry(place);
    }
    // Covers check boxes and radio buttons as well as push buttons. Qt emits clicked for user
    // action but not for setChecked, so BM_SETCHECK sends no command.
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr) {
      const int id = control.id;
      QObject::connect(button, &QAbstractButton::clicked, &self, [this, id] {
        if (!Widget().detached) SendCommand(static_cast<UINT>(id));
      });
    }
    // Controls with id -1 cannot be looked up later. If two controls share an id, the later one
    // replaces the earlier in the map.
    if (control.id != -1) Widget().controls[control.id] = widget;
  }
  // A group box frames the controls before it; it must not cover them.
  for (QWidget* box : groupBoxes)
    box->lower();
}

Dialog::~Dialog() {
  // The pointer is tested first because Widget() dereferences it.
  if (qt::Widget(this) != nullptr) Widget().detached = true;
}

// The static cast holds because the constructor always gives the host a DialogWidget.
qt::DialogWidget& Dialog::Widget() const {
  return static_cast<qt::DialogWidget&>(*Host().widget);
}

// SetupWindow is called here rather than in the constructor, where a derived type's override would
// not yet be reached. It runs once per object, so a second Execute shows the controls as the first
// left them.
int Dialog::Execute() {
  if (!setUp_) {
    setUp_ = true;
    SetupWindow();
  }
  return Widget().exec();
}

// Closes the dialog and makes the exec() inside Execute return `result`.
void Dialog::EndDialog(int result) {
  Widget().done(result);
}

// Offers the command to the type's own handlers first; only what they decline reaches
// DefaultResponse. A type that handles IDOK and returns true must therefore call EndDialog itself
// to close.
void Dialog::SendCommand(UINT id) {
  Message message{WM_COMMAND, id, 0, 0};
  if (!Respond(message)) DefaultResponse(message);
}

bool Dialog::Respond(Message&) {
  return false;
}

void Dialog::DefaultResponse(Message& message) {
  if (message.message != WM_COMMAND) return;
  if (message.wParam == static_cast<UINT>(IDOK)) EndDialog(IDOK);
  if (message.wParam == static_cast<UINT>(IDCANCEL)) EndDialog(IDCANCEL);
}

// Works on edit fields, labels and buttons; other controls, such as group boxes, give FALSE and
// stay unchanged. The text is taken as UTF-8.
BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  QWidget* control = qt::DialogControl(dialog, id);
  if (control == nullptr || text == nullptr) return FALSE;
  const QString value = QString::fromUtf8(text);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  } else {
    return FALSE;
  }
  return TRUE;
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Terminated before the lookup, so the caller gets an empty string even when the control is
  // missing or holds no readable text.
  buffer[0] = '\0';
  QWidget* control = qt::DialogControl(dialog, id);
  QString value;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    value = edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    value = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    value = button->text();
  } else {
    return 0;
  }
  const QByteArray bytes = value.toUtf8();
  // Leaves room for the terminator: with size 5, "ABCDEFG" copies 4 bytes, puts the zero at
  // buffer[4] and returns 4.
  const int count = std::min(static_cast<int>(bytes.size()), size - 1);
  std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(count));
  buffer[count] = '\0';
  return count;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, UINT wParam, LONG) {
  QAbstractButton* button = Button(dialog, id);
  if (button == nullptr) return 0;
  switch (message) {
    case BM_GETCHECK:
      return button->isChecked() ? 1 : 0;
    case BM_SETCHECK: {
      QButtonGroup* group = button->group();
      const bool exclusive = group != nullptr && group->exclusive();
      // An exclusive group would clear the other buttons and refuse to uncheck its checked one.
      // Exclusivity is lifted for this one change, so after checking radio 2 while radio 1 is
      // checked both are, until the caller clears radio 1.
      if (exclusive) group->setExclusive(false);
      button->setChecked(wParam != 0);
      if (exclusive) group->setExclusive(true);
      return 0;
    }
    default:
      return 0;
  }
}

namespace {

// The file-open dialog as the old one behaved: a typed name is found without regard to
// letter case (as the loader finds it), with or without the pattern's extension; a typed
// directory or pattern changes the listing; Open is enabled whenever the name field holds
// text; what is typed is one name, double quotes and all.
class FileOpenDialog final : public QFileDialog {
 public:
  FileOpenDialog(HWND owner, const QString& directory, const QString& pattern)
      : QFileDialog(qt::Widget(owner), QStringLiteral("Open"), directory), owner_(owner) {
    // The lookups below need Qt's own widgets, which a native dialog would not provide.
    setOption(QFileDialog::DontUseNativeDialog);
    // Any name may be typed; whether it exists is decided here, without regard to case.
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(pattern);
    setFilter(filter() & ~QDir::CaseSensitive);
    // "*.vnt" has its last dot at 1 and gives ".vnt"; "*.*" gives no extension, because a wildcard
    // cannot be added to a name.
    const int dot = pattern.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && !pattern.mid(dot + 1).contains(QLatin1Char('*'))) {
      extension_ = pattern.mid(dot).toStdString();
    }
    // These are object names inside Qt's own dialog, so either lookup may find nothing; the code
    // using name_ and open_ checks for null.
    name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
      open_ = buttons->button(QDialogButtonBox::Open);
    }
    if (open_ != nullptr) open_->installEventFilter(this);
    if (name_ != nullptr) {
      QObject::connect(name_, &QLineEdit::textChanged, this, [this] { EnableOpen(); });
    }
  }

  const std::string& Chosen() const { return chosen_; }

  // Decides what the typed text means, in order: a pattern changes the filter, a directory is
  // entered, a file is chosen, and anything else is reported. Only a chosen file closes the
  // dialog.
  void accept() override {
    if (name_ == nullptr || name_->text().isEmpty()) return;
    const std::string typed = name_->text().toStdString();
    const std::string path =
        typed.front() == '/' ? typed : directory().absolutePath().toStdString() + "/" + typed;
    const std::size_t slash = path.rfind('/');
    const std::string last = path.substr(slash + 1);
    if (last.find_first_of("*?") != std::string::npos) {
      // A pattern: list what matches it, in its directory when it names one.
      const std::string folder = Find(path.substr(0, slash + 1));
      if (!folder.empty() && QFileInfo(QString::fromStdString(folder)).isDir()) {
        setDirectory(QString::fromStdString(folder));
      }
      setNameFilter(QString::fromStdString(last));
      name_->clear();
      return;
    }
    std::string found = Find(path);
    // The name as typed wins; the extension is tried only for a name without a dot, so "cat" may
    // find "cat.vnt" while "cat.bmp" is never extended.
    if (found.empty() && !extension_.empty() && last.find('.') == std::string::npos) {
      found = Find(path + extension_);
    }
    const QFileInfo info(QString::fromStdString(found));
    if (!found.empty() && info.isDir()) {
      setDirectory(info.absoluteFilePath());
      name_->clear();
      return;
    }
    if (found.empty()) {
      ShowNotFound(typed);
      return;
    }
    chosen_ = found;
    // Calls QDialog's accept, not QFileDialog's, whose own handling of the typed name would
    // replace the decisions made above.
    QDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == open_ && event->type() == QEvent::EnabledChange) {
      // Qt enables and disables Open by its own rules. The correction waits for the event loop, so
      // that it runs after the change in progress has finished.
      QTimer::singleShot(0, this, [this] { EnableOpen(); });
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  // The path as written when it exists, else the one its letters name in any case.
  static std::string Find(const std::string& path) {
    struct stat info {};
    // An exact match comes first, so among names differing only in case the one typed is
    // preferred.
    if (stat(path.c_str(), &info) == 0) return path;
    std::string host;
    if (pc98::ResolveDosPath(path, host) == pc98::DosError::None) return host;
    return {};
  }

  void ShowNotFound(const std::string& typed) {
    MessageBox(owner_, (typed + "\r\nFile not found.").c_str(), "Open", MB_OK);
  }

  void EnableOpen() {
    if (open_ == nullptr || name_ == nullptr) return;
    const bool text = !name_->text().isEmpty();
    // A change made here raises another EnabledChange and one more call, which finds the state
    // already right and stops.
    if (open_->isEnabled() != text) open_->setEnabled(text);
  }

  HWND owner_;
  QLineEdit* name_ = nullptr;
  QPushButton* open_ = nullptr;
  std::string extension_;  // ".vnt" of "*.vnt", added to a typed name without one
  // Stays empty until accept() has found a file; RunFileOpenDialog treats empty as cancelled.
  std::string chosen_;
};

}  // namespace

int RunFileOpenDialog(HWND owner, std::string& path) {
  const std::size_t slash = path.rfind('/');
  QString directory =
      QString::fromStdString(slash == std::string::npos ? "" : path.substr(0, slash + 1));
  const QString pattern =
      QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
  if (directory.isEmpty() || !QFileInfo(directory).isDir()) directory = QDir::currentPath();

  FileOpenDialog dialog(owner, directory, pattern);
  // On cancel `path` keeps the caller's directory and pattern.
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().empty()) return IDCANCEL;
  path = dialog.Chosen();
  return IDOK;
}

}  // namespace win
