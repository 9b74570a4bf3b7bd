#pragma once

#include "reportlayout.h"

#include <QString>

#include <functional>

class QPainter;

namespace Ferolin::Reports {

// Draws a laid-out page with the sheet's top left corner at the painter's
// origin. Millimetres become dots by the resolution of the device painted on
// (screen, printer, PDF), times zoom.
void paintPage(QPainter &painter, const Page &page, qreal zoom = 1.0);

// Writes the whole report to a PDF file, one A4 sheet per page. progress is
// told each page about to be written and may return false to stop. The file
// appears under its name only when written whole: a stop or a failure leaves
// whatever was there before. Returns an empty text when the file was written
// or the user stopped, else the reason it was not (in Polish, for the user).
QString writePdf(const LaidOutReport &report, const QString &fileName,
                 const std::function<bool(int page)> &progress = {});

} // namespace Ferolin::Reports
