#pragma once

#include <QDialog>
#include <QList>
#include <atomic>
#include <memory>

#include "exchange/z3950client.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// 联机检索: searches the Z39.50 servers of the parameters screen for a
// record to copy, by standard number or by title and author. The search
// runs on a thread of its own: the dialog stays responsive, Esc stops a
// running search (a second Esc closes), and each server that fails says so
// with its own words. Accepted, chosen() is the hit picked.
class TZ3950Search : public QDialog {
    Q_OBJECT
public:
    TZ3950Search(const Z3950Query& start, QWidget* parent = nullptr);
    ~TZ3950Search() override;

    const Z3950Hit& chosen() const { return chosen_; }
    bool searching() const { return bool(cancel_); }
    QList<Z3950Hit> hits() const { return hits_; }
    QString status() const;

public slots:
    void btSearchClick();
    void btChooseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finished(const QList<Z3950Outcome>& outcomes);
    void stop();

    QLineEdit* edIsbn_;
    QLineEdit* edTitle_;
    QLineEdit* edAuthor_;
    QPushButton* btSearch_;
    QPushButton* btChoose_;
    QTableWidget* lstHits_;
    QLabel* lbStatus_;
    QList<Z3950Hit> hits_;
    Z3950Hit chosen_;
    // Set while a search runs; the worker stops at the next network event
    // once it holds true.
    std::shared_ptr<std::atomic<bool>> cancel_;
};
