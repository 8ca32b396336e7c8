// prnout [file] [anything]: prints an image file on the colour dot printer.
#include "platform/printer/printer_file.h"
#include "prnout/prnout.h"

// Answers a help request, or runs one print job with its port bytes going to the printer sink, and
// returns the job's code as the exit code. The printer is declared before the port built on it, so
// it is destroyed after it.
int main(int argc, char** argv) {
  if (pc98::PrintedHelp(
          "prnout", argc, argv,
          "Usage: prnout [FILE[.VNT]]\n"
          "Prints a VANTO 3 picture as 1280 x 1200 dots on the colour dot printer at the\n"
          "emulated parallel port; its bytes go to VANTO_PRINTER (default printout.prn).\n"
          "Without FILE it asks for the name. \".VNT\" is added to a name without a dot.\n"
          "A page takes about 251 s: the printer pauses 1 s after its set-up, after every\n"
          "colour selection and before every line feed. VANTO_PAUSE=off skips the pauses\n"
          "(printing to a file then takes well under a second).\n"
          "\n",
          "  0 printed, 1 no memory, not a picture, size unsupported or other open error,\n"
          "  2 no such file, 3 no such path, 100 the file ended early or could not be read.")) {
    return 0;
  }
  return pc98::RunDosMain("prnout", argc, argv, [](pc98::DosMachine& machine) {
    pc98::PrinterFile printer(pc98::PrinterSinkPath());
    pc98::ParallelPrinterPort port(printer);
    const int code = prnout::RunPrnout(machine, port);
    // Runs for a code of 1 as well: the set-up sequence has already been strobed when a bad
    // signature or size is found.
    printer.Drain();
    return code;
  });
}
