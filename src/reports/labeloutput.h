#pragma once

#include <functional>

#include "print/printoffset.h"
#include "print/reportjob.h"

class QWidget;

// What the label dialogs do on preview or print: the notice about label
// stock, the printer correction kept for the next time, then the report made
// with it shown or sent to the default printer.
void outputLabels(QWidget* parent, const PrintOffset& offset, bool direct,
                  const std::function<ReportJob(const PrintOffset&)>& makeReport);
