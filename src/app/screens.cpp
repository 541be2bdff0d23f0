/*
 * Opens the main window's screens. Every command goes through one template that builds the screen
 * on the stack with the owner as its parent, shows it modally, and destroys it when Modal::show
 * returns. The catalogue command differs in one way: it first installs the list-report actions
 * that the catalogue screen offers.
 */
#include "app/screens.h"

#include <QWidget>

#include "admin/backup.h"
#include "admin/canshu.h"
#include "admin/notepad.h"
#include "admin/user.h"
#include "catalogue/jiezhi.h"
#include "catalogue/mediaimport.h"
#include "catalogue/mediaman.h"
#include "core/modal.h"
#include "print/bookformfile.h"
#include "print/mediaqd.h"
#include "print/mediasb.h"
#include "reports/mediaqdp.h"
#include "reports/mediasbp.h"
#include "reports/prtbookcard.h"
#include "reports/prtnots.h"
#include "reports/prttiaoma.h"
#include "reports/reportoutput.h"
#include "reports/savebookform.h"
#include "reports/userworkp.h"

namespace {
// Screen must be constructible from a QWidget* owner. The screen exists only for the duration of
// the modal show, so nothing it owns outlives this call.
template <typename Screen>
void openModal(QWidget* owner) {
    Screen screen(owner);
    Modal::show(screen);
}
}  // namespace

void openCatalogue(QWidget* owner) {
    // setListReports is static, so it must be called before the screen is built. It installs
    // previews of the TMediaQD and TMediaSB reports, plus saving the book form as a .txt file,
    // with the screen's handOver callback passed through.
    TMediaMan::setListReports(
        {[](QWidget* screen) { ReportOutput::preview(screen, TMediaQD::create()); },
         [](QWidget* screen) { ReportOutput::preview(screen, TMediaSB::create()); },
         [](QWidget* screen, const std::function<void()>& handOver) {
             saveBookFormFile(screen, QStringLiteral("*.txt"), QStringLiteral("txt"), handOver);
         }});
    openModal<TMediaMan>(owner);
}
void openImport(QWidget* owner) {
    openModal<TMediaImport>(owner);
}
void openMediaTypes(QWidget* owner) {
    openModal<TJieZhi>(owner);
}
void openParameters(QWidget* owner) {
    openModal<TCanShu>(owner);
}
void openUsers(QWidget* owner) {
    openModal<TUser>(owner);
}
void openBackup(QWidget* owner) {
    openModal<TBackUp>(owner);
}
void openNotePad(QWidget* owner) {
    openModal<TNotePad>(owner);
}
void openInventoryPrint(QWidget* owner) {
    openModal<TMediaQDP>(owner);
}
void openBookFormPrint(QWidget* owner) {
    openModal<TMediaSBP>(owner);
}
void openWorkloadPrint(QWidget* owner) {
    openModal<TUserWorkP>(owner);
}
void openSpineLabels(QWidget* owner) {
    openModal<TPrtNoTS>(owner);
}
void openCatalogueCards(QWidget* owner) {
    openModal<TPrtBookCard>(owner);
}
void openBarcodeLabels(QWidget* owner) {
    openModal<TPrtTiaoMa>(owner);
}
