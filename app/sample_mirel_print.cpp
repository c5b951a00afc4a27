// Printing and PDF export of the shown range.
#include "app/sample_mirel.h"

void SampleMirel::PrintShown() {}
void SampleMirel::ExportPdf() {}
bool SampleMirel::WritePdf(const QString&, bool, bool) {
    return false;
}
