// The viewer's application object, "VANTO Loader": its main window is the ViewerWindow.
#pragma once

#include "platform/windows/framework.h"

namespace voxiw {

class ViewerApplication final : public win::Application {
 public:
  ViewerApplication(int& argc, char** argv);

 protected:
  void InitMainWindow() override;
};

}  // namespace voxiw
