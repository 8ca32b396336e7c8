// The main window's set-up, painting, sizing and menu commands.
#include "voxiw/viewer_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/shift_jis.h"
#include "platform/windows/dialog.h"
#include "platform/windows/exec.h"
#include "platform/windows/gdi.h"
#include "platform/windows/user.h"
#include "voxiw/preferences_dialog.h"
#include "voxiw/resources.h"
#include "voxiw/settings.h"

namespace voxiw {
namespace {

using win::ResponseKind;

// A number right-aligned in at least four characters.
std::string Padded(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  return text;
}

}  // namespace

const win::Response<ViewerWindow> ViewerWindow::kResponses[] = {
    {ResponseKind::Command, Command::Open, &ViewerWindow::CmFileOpen},
    {ResponseKind::Message, win::WM_SIZE, &ViewerWindow::WMSize},
    {ResponseKind::Command, Command::Picture, &ViewerWindow::CmPicture},
    {ResponseKind::Command, Command::About, &ViewerWindow::CmAbout},
    {ResponseKind::Command, Command::Doc, &ViewerWindow::CmDoc},
    {ResponseKind::Command, Command::Preferences, &ViewerWindow::CmPreferences},
    {ResponseKind::Message, WM_SETTINGSUNREADABLE, &ViewerWindow::WMSettingsUnreadable},
};

ViewerWindow::ViewerWindow(win::Window* parent, const char* title,
                           const std::vector<std::string>& arguments)
    : Window(parent, title, ViewerModule()) {
  Attr.w = kStartWidth;
  Attr.h = kStartHeight;
  Attr.menu = win::LoadMenu(Module, kMenuName);
  Attr.accelerators = win::LoadAccelerators(Module, kAcceleratorsName);
  Attr.style &= ~win::WS_MAXIMIZEBOX;

  Loader.ThumbnailReady = false;
  scroller = std::make_unique<win::Scroller>(*this, 1, 1, 200, 200);
  const win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  Loader.ThumbnailBitmap = win::CreateCompatibleBitmap(display, kThumbnailSize, kThumbnailSize);
  win::DeleteDC(display);
  Loader.PictureBitmap = nullptr;

  settingsCheck_ = CheckSettingsFile();
  // Before the window exists: the boxes have no owner and nothing is fitted.
  if (arguments.size() == 1) Loader.LoadFile(arguments.front());
  Loader.AutoResize = ReadAutoResize();
  Loader.Directory = ReadDirectory();  // the settings file's, also after a picture given here
}

ViewerWindow::~ViewerWindow() {
  WriteDirectory(Loader.Directory);
}

bool ViewerWindow::Respond(win::Message& message) {
  return win::DispatchThrough<ViewerWindow>(*this, kResponses, message);
}

void ViewerWindow::GetWindowClass(win::WindowClass& windowClass) {
  Window::GetWindowClass(windowClass);
  windowClass.hasIcon = false;  // the minimised window shows the thumbnail instead
}

void ViewerWindow::SetupWindow() {
  if (!settingsCheck_) win::PostMessage(HWindow, WM_SETTINGSUNREADABLE, 0, 0);
}

void ViewerWindow::WMSettingsUnreadable(win::Message&) {
  if (!settingsCheck_) {
    win::MessageBox(HWindow, settingsCheck_.Message().c_str(), nullptr, win::MB_OK);
  }
}

void ViewerWindow::SetTitleFromFile() {
  const std::size_t slash = Loader.FileName.rfind('/');
  const std::string name =
      slash == std::string::npos ? Loader.FileName : Loader.FileName.substr(slash + 1);
  win::SetWindowText(HWindow, win::AnsiLower(name).c_str());
}

void ViewerWindow::Paint(win::HDC dc) {
  if (Loader.PictureBitmap == nullptr) return;
  SetTitleFromFile();
  const win::HDC memory = win::CreateCompatibleDC(dc);
  win::HBITMAP previous;
  if (win::IsIconic(HWindow)) {
    previous = win::SelectObject(memory, Loader.ThumbnailBitmap);
  } else {
    previous = win::SelectObject(memory, Loader.PictureBitmap);
    win::SetBkColor(dc, win::GetNearestColor(dc, win::RGB(0, 0, 128)));
    win::SetTextColor(dc, win::RGB(255, 255, 255));
  }
  win::BitBlt(dc, 0, 0, static_cast<std::int16_t>(Loader.Magnify * Loader.PictureWidth),
              static_cast<std::int16_t>(Loader.Magnify * Loader.PictureHeight), memory, 0, 0,
              win::SRCCOPY);
  win::SelectObject(memory, previous);
  win::DeleteDC(memory);
}

void ViewerWindow::WMSize(win::Message& message) {
  Window::WMSize(message);
  scroller->AutoOrg = message.wParam != win::SIZE_MINIMIZED;
  if (message.wParam != win::SIZE_MINIMIZED) {
    UpdateScrollRange();
    return;
  }
  if (Loader.ThumbnailReady || Loader.PictureBitmap == nullptr) return;
  MakeThumbnail(win::LoWord(message.lParam), win::HiWord(message.lParam));
}

// The whole magnified picture shrunk into the minimised client area, once per picture.
void ViewerWindow::MakeThumbnail(int width, int height) {
  const win::HDC windowDc = win::GetDC(HWindow);
  const win::HDC thumbnail = win::CreateCompatibleDC(windowDc);
  const win::HDC picture = win::CreateCompatibleDC(windowDc);
  win::ReleaseDC(HWindow, windowDc);
  const win::HBITMAP oldThumbnail = win::SelectObject(thumbnail, Loader.ThumbnailBitmap);
  const win::HBITMAP oldPicture = win::SelectObject(picture, Loader.PictureBitmap);
  const win::HCURSOR cursor = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  win::StretchBlt(thumbnail, 0, 0, width, height, picture, 0, 0,
                  Loader.Magnify * Loader.PictureWidth, Loader.Magnify * Loader.PictureHeight,
                  win::SRCCOPY);
  win::SetCursor(cursor);
  win::SelectObject(thumbnail, oldThumbnail);
  win::SelectObject(picture, oldPicture);
  win::DeleteDC(thumbnail);
  win::DeleteDC(picture);
  Loader.ThumbnailReady = true;
}

// The menu may wrap onto more rows at the picture's width and be taller than the picture
// itself, so the frame is measured at that width with room to spare: the screen's height.
// The window never grows beyond the screen; the scroll ranges then reach the rest.
void ViewerWindow::FitWindow() {
  if (HWindow == nullptr) return;
  const int width = Loader.Magnify * Loader.PictureWidth;
  const int height = Loader.Magnify * Loader.PictureHeight;
  int maxWidth = width;
  int maxHeight = height;
  win::GetMaxWindowSize(HWindow, &maxWidth, &maxHeight);
  win::RECT outer;
  win::RECT client;
  win::MoveWindow(HWindow, Attr.x, Attr.y, std::min(width, maxWidth), maxHeight, win::FALSE);
  win::GetWindowRect(HWindow, &outer);
  win::GetClientRect(HWindow, &client);
  // The menu and frame take the difference, so the client area becomes the picture.
  const int frameWidth = (outer.right - outer.left) - client.right;
  const int frameHeight = (outer.bottom - outer.top) - client.bottom;
  win::MoveWindow(HWindow, Attr.x, Attr.y, std::min(width + frameWidth, maxWidth),
                  std::min(height + frameHeight, maxHeight), win::TRUE);
}

void ViewerWindow::UpdateScrollRange() {
  if (HWindow == nullptr) return;
  win::RECT client;
  win::GetClientRect(HWindow, &client);
  const auto xRange =
      static_cast<std::int16_t>(Loader.Magnify * Loader.PictureWidth - client.right);
  const auto yRange =
      static_cast<std::int16_t>(Loader.Magnify * Loader.PictureHeight - client.bottom);
  scroller->SetRange(xRange, yRange);
  scroller->ScrollTo(0, 0);
  win::InvalidateRect(HWindow, nullptr, win::TRUE);
}

std::string ViewerWindow::InfoText() const {
  // Handed on as a zero-terminated string: a zero byte ends the producer's text.
  const std::string producer(Loader.writer.c_str());
  return "Writer:" + pc98::ShiftJisToUtf8(producer) + "\r\nSize (" + Padded(Loader.PictureWidth) +
         "," + Padded(Loader.PictureHeight) + ")";
}

std::vector<std::string> ViewerWindow::DocViewerCommand() const {
  std::vector<std::string> command = win::CommandWords(ReadViewer());
  command.push_back(DocFileName(Loader.FileName));
  return command;
}

void ViewerWindow::CmFileOpen(win::Message&) {
  std::string path = Loader.Directory + "*.vnt";
  if (win::RunFileOpenDialog(HWindow, path) == win::IDOK) Loader.LoadFile(path);
}

void ViewerWindow::CmPicture(win::Message&) {
  win::MessageBox(HWindow, InfoText().c_str(), "Info...", win::MB_OK);
}

void ViewerWindow::CmAbout(win::Message&) {
  win::Dialog about(this, kAboutBoxName, Module);
  about.Execute();
}

void ViewerWindow::CmDoc(win::Message&) {
  const std::vector<std::string> command = DocViewerCommand();
  win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  // An empty Viewer setting leaves only the document, which is never run as a program.
  if (command.size() >= 2) win::WinExec(command, win::SW_SHOWNORMAL);
}

void ViewerWindow::CmPreferences(win::Message&) {
  PreferencesDialog dialog(this);
  dialog.Execute();
}

}  // namespace voxiw
