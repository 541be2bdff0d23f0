#pragma once

class QWidget;

// The main window's screen commands. Each creates its screen owned by the
// main window, shows it modally and destroys it when it closes; the caller
// has already set the hand-over text where the screen reads one.
void openCatalogue(QWidget* owner);       // TMediaMan (hand-over "VIEWONLY": query only)
void openImport(QWidget* owner);          // TMediaImport
void openMediaTypes(QWidget* owner);      // TJieZhi
void openParameters(QWidget* owner);      // TCanShu
void openUsers(QWidget* owner);           // TUser
void openBackup(QWidget* owner);          // TBackUp
void openNotePad(QWidget* owner);         // TNotePad
void openInventoryPrint(QWidget* owner);  // TMediaQDP
void openBookFormPrint(QWidget* owner);   // TMediaSBP
void openWorkloadPrint(QWidget* owner);   // TUserWorkP
void openSpineLabels(QWidget* owner);     // TPrtNoTS
void openCatalogueCards(QWidget* owner);  // TPrtBookCard
void openBarcodeLabels(QWidget* owner);   // TPrtTiaoMa
