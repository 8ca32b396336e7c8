// Port and CRT BIOS behaviour of the graphics board.
#include "platform/machine/graphics_board.h"

namespace pc98 {

void GraphicsBoard::Out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case Port::ModeFlip2:
      // Writes 0 and 1 select the 8-colour digital and 16-colour analog palette.
      if (value <= 1) state_.analogMode = value;
      break;
    case Port::DisplayPage:
      state_.displayPage = value & 1;
      break;
    case Port::DrawPage:
      state_.drawPage = value & 1;
      break;
    case Port::PaletteIndex:
      state_.paletteIndex = value & 0x0F;
      break;
    case Port::PaletteGreen:
      state_.palette[state_.paletteIndex].green = value & 0x0F;
      break;
    case Port::PaletteRed:
      state_.palette[state_.paletteIndex].red = value & 0x0F;
      break;
    case Port::PaletteBlue:
      state_.palette[state_.paletteIndex].blue = value & 0x0F;
      break;
    default:
      break;  // a port without a device here: the write goes nowhere
  }
  if (port == Port::DisplayPage || port == Port::PaletteIndex || port == Port::PaletteGreen ||
      port == Port::PaletteRed || port == Port::PaletteBlue || port == Port::ModeFlip2) {
    MarkChanged();
  }
  if (observer_) observer_({port, value});
}

void GraphicsBoard::CallCrtBios(std::uint8_t ah, std::uint8_t ch) {
  switch (ah) {
    case CrtBios::GraphicsOn:
      state_.graphicsOn = 1;
      MarkChanged();
      if (graphicsOnHook_) graphicsOnHook_();
      break;
    case CrtBios::GraphicsOff:
      state_.graphicsOn = 0;
      MarkChanged();
      break;
    case CrtBios::SetDisplayArea:
      state_.displayArea = ch;
      MarkChanged();
      break;
    default:
      break;
  }
}

}  // namespace pc98
