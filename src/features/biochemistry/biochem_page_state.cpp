/*
 * Holds the biochemistry page's data and runs the reads and writes behind it as QCoro tasks
 * against the controls repository and the settings database. Selection flows from a material to
 * its lots and analytes and then to the status map of the selected lot. Each change emits
 * changed(), while updates that touch only the status map emit flagsChanged(), so the page can
 * redraw the chips alone. Most coroutines hold a QPointer to this and stop after an await if the
 * object is gone. Actions write, then read the page again, and report failures over view with a
 * message that switches to refreshNotDone once the write itself has succeeded.
 */
#include "features/biochemistry/biochem_page_state.h"

#include "core/constants/lot_status.h"
#include "core/registry/app_registry.h"
#include "core/utils/by_id.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/numbers.h"
#include "core/utils/text.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/widget_pieces.h"
#include "features/auth/user.h"
#include "features/biochemistry/dialogs/analyte_dialog.h"
#include "features/biochemistry/dialogs/biochem_dialogs.h"
#include "features/biochemistry/signed_in_user.h"
#include "features/biochemistry/dialogs/lot_dialog.h"
#include "features/biochemistry/dialogs/material_dialogs.h"

namespace qc {

BiochemPageState::BiochemPageState(QObject *parent) : QObject(parent) {}

// The repository is looked up in the application registry on first use and the pointer is cached,
// so the registry must hold a ControlsRepository by the first call.
ControlsRepository &BiochemPageState::repo()
{
    if (!m_repo)
        m_repo = &AppRegistry::current().get<ControlsRepository>();
    return *m_repo;
}

QString BiochemPageState::refreshNotDone()
{
    return QStringLiteral("صفحه به\u200cروز نشد");
}

QString BiochemPageState::materialsNotRead()
{
    return QStringLiteral("فهرست سرم\u200cهای کنترل خوانده نشد");
}

QString BiochemPageState::flagsNotRead()
{
    return QStringLiteral("انتخاب نشانه\u200cها خوانده نشد");
}

// A snack bar needs a widget to open over; with no view, or with the view already destroyed (the
// QPointer is then null), the message is dropped.
void BiochemPageState::snack(const QString &text, std::optional<QColor> color)
{
    if (view)
        SnackBar::show(view, text, color);
}

// ---- loading and selection ----

QCoro::Task<> BiochemPageState::loadFlagSettings()
{
    // The two settings are read one after the other. A throw from either leaves this task, and
    // loadOpening catches it.
    QPointer<BiochemPageState> self(this);
    AppDatabase &db = AppRegistry::current().database();
    QCoro::Task<std::optional<QString>> cvRead = db.getSetting(kFlagCv);
    const std::optional<QString> cv = co_await std::move(cvRead);
    QCoro::Task<std::optional<QString>> wgRead = db.getSetting(kFlagWestgard);
    const std::optional<QString> wg = co_await std::move(wgRead);
    if (!self)
        co_return;
    // A flag switched while these were read keeps what the user chose.
    if (!m_flagCvChosen)
        flagCv = cv == QStringLiteral("1");
    // As with the CV flag, only a stored "1" turns the flag on; a missing setting or any other
    // text means off.
    if (!m_flagWestgardChosen)
        flagWestgard = wg == QStringLiteral("1");
    emit changed();
}

QCoro::Task<> BiochemPageState::loadMaterials()
{
    QPointer<BiochemPageState> self(this);
    // loading goes true and changed() fires before the read, so the page can show that it is busy.
    // A failed read rethrows before the reset below, so loading stays true.
    loading = true;
    emit changed();
    std::vector<ControlMaterial> list;
    try {
        QCoro::Task<std::vector<ControlMaterial>> read = repo().materials();
        list = co_await std::move(read);
    } catch (...) {
        // Whoever asked tells the failure; the list's place says what was not read until a
        // reading succeeds.
        if (self && failure)
            failure->failed(QStringLiteral("materials"), materialsNotRead(), std::current_exception(), [self] {
                // The retry closure holds only the QPointer, so a retry after the state is
                // destroyed does nothing; otherwise it starts a fresh detached loadMaterials that
                // reports under materialsNotRead.
                if (self)
                    startDetachedRead(self->view, materialsNotRead(), self->loadMaterials());
            });
        // The panel only records the failure under the "materials" key; rethrowing lets the caller
        // decide what to tell the user.
        throw;
    }
    if (!self)
        co_return;
    if (failure)
        failure->succeeded(QStringLiteral("materials"));
    materials = std::move(list);
    loading = false;
    // The selection is replaced by the freshly read entry with the same id, so changes such as a
    // new pin state show on it.
    if (material)
        material = findById(materials, material->id);
    emit changed();
    // After the list, the selected material's lots and analytes are read again too; with no
    // material selected, reselectMaterial returns at once.
    QCoro::Task<> select = reselectMaterial();
    co_await std::move(select);
}

QCoro::Task<> BiochemPageState::loadOpening()
{
    QPointer<BiochemPageState> self(this);
    // Creating both tasks before awaiting either starts both reads together, because a QCoro task
    // runs until its first suspension as soon as it is created.
    QCoro::Task<> flags = loadFlagSettings();
    QCoro::Task<> list = loadMaterials();
    // The flags' failure is only held here, so that if the materials fail too, a single message is
    // shown.
    std::exception_ptr flagsFailed;
    try {
        co_await std::move(flags);
    } catch (...) {
        flagsFailed = std::current_exception();
    }
    try {
        co_await std::move(list);
    } catch (...) {
        // The same file fails both: one message, of what the page cannot do without.
        if (self)
            showReadFailure(view, materialsNotRead());
        // Returning here drops the held flags failure, since the materials message already covers
        // the unreadable file.
        co_return;
    }
    if (self && flagsFailed)
        showFailure(view, flagsNotRead(), flagsFailed);
}

QCoro::Task<> BiochemPageState::selectMaterial(ControlMaterial chosen)
{
    QPointer<BiochemPageState> self(this);
    // The contents are read before any field changes, so a failed read leaves the previous
    // material, lots and analytes in place and the exception goes to the caller.
    QCoro::Task<ControlsRepository::MaterialContents> read = repo().lotsAndAnalytes(chosen.id);
    ControlsRepository::MaterialContents contents = co_await std::move(read);
    if (!self)
        co_return;
    material = chosen;
    lots = std::move(contents.lots);
    analytes = std::move(contents.analytes);
    // Choosing a material selects its first lot and first analyte, or none when a list is empty.
    // The previous choice is not kept, which is why callers that want it back use restoreSelection
    // or reloadSelecting.
    lot = lots.empty() ? std::nullopt : std::optional<ControlLot>(lots.front());
    analyte = analytes.empty() ? std::nullopt : std::optional<Analyte>(analytes.front());
    emit changed();
    // The status read here is for the lot just chosen, that is, the first one.
    QCoro::Task<> st = loadStatus();
    co_await std::move(st);
}

QCoro::Task<> BiochemPageState::reselectMaterial()
{
    if (!material)
        co_return;
    QCoro::Task<> select = selectMaterial(*material);
    co_await std::move(select);
}

QCoro::Task<> BiochemPageState::loadStatus()
{
    QPointer<BiochemPageState> self(this);
    // With no lot, the map is emptied. flagsChanged fires only if it held entries, so repeated
    // calls without a lot do not redraw the chips.
    if (!lot) {
        if (!status.empty()) {
            status.clear();
            emit flagsChanged();
        }
        co_return;
    }
    // The id is captured before the await, so a result that arrives after the user picked another
    // lot can be recognised and dropped rather than written over the newer lot's flags.
    const qint64 lotId = lot->id;
    QCoro::Task<std::map<qint64, AnalyteStatus>> read = repo().lotAnalyteStatus(lotId);
    std::map<qint64, AnalyteStatus> fresh = co_await std::move(read);
    if (!self || !lot || lot->id != lotId)
        co_return; // another lot was chosen meanwhile
    status = std::move(fresh);
    emit flagsChanged();
}

QCoro::Task<> BiochemPageState::analyteChanged(qint64 evaluatedLot, qint64 analyteId,
                                               std::optional<StatResult> included, std::optional<ControlLot> lotRead,
                                               std::optional<qint64> openViolations)
{
    QPointer<BiochemPageState> self(this);
    try {
        if (lot) {
            const qint64 lotId = lot->id;
            std::optional<ControlLot> fresh;
            // A lot carried in by the evaluation is used only when it is the lot selected now;
            // otherwise the selected lot is read by id.
            if (lotRead && lotRead->id == lotId) {
                fresh = std::move(lotRead);
            } else {
                QCoro::Task<std::optional<ControlLot>> read = repo().lotById(lotId);
                fresh = co_await std::move(read);
                if (!self)
                    co_return;
            }
            // Only a change of status is taken from the fresh lot. Example: an evaluation turned
            // the lot active, so both lot and its entry in lots are replaced and changed() fires.
            // With the same status, nothing is replaced and no signal is sent.
            if (fresh && lot && lot->id == lotId && fresh->status != lot->status) {
                lot = fresh;
                for (ControlLot &l : lots)
                    if (l.id == lotId)
                        l = *fresh;
                emit changed();
            }
        }
        // Without the statistics of the included values, the whole lot's status is read again, as
        // for a newly chosen lot.
        if (!included) {
            QCoro::Task<> st = loadStatus();
            co_await std::move(st);
            co_return;
        }
        // Only the evaluated pair changed: the rest of the lot's flags stand as they were read.
        if (!lot || lot->id != evaluatedLot)
            co_return;
        qint64 open = 0;
        if (openViolations) {
            open = *openViolations;
        } else {
            QCoro::Task<qint64> count = repo().openViolationCount(evaluatedLot, analyteId);
            open = co_await std::move(count);
            if (!self || !lot || lot->id != evaluatedLot)
                co_return; // another lot was chosen meanwhile
        }
        // AnalyteStatus::of decides whether the pair has a status at all. An empty result removes
        // the analyte's entry, so cvHigh and hasViolation then report false for it.
        const std::optional<AnalyteStatus> now = AnalyteStatus::of(*included, open);
        if (now)
            status[analyteId] = *now;
        else
            status.erase(analyteId);
        emit flagsChanged();
    } catch (...) {
        // Any failure, whether of the lot read, the count or the status read, is told once as
        // refreshNotDone, and the status map keeps what it held.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

void BiochemPageState::restoreSelection(std::optional<qint64> lotId, std::optional<qint64> analyteId)
{
    // An id no longer found in the freshly read lists leaves the choice selectMaterial made, which
    // is the first lot or analyte.
    if (lotId)
        if (auto found = findById(lots, *lotId))
            lot = found;
    if (analyteId)
        if (auto found = findById(analytes, *analyteId))
            analyte = found;
    emit changed();
    // Status is reloaded in the background for whichever lot ends up selected; startDetached
    // reports a failure under refreshNotDone.
    startDetached(view, refreshNotDone(), loadStatus());
}

void BiochemPageState::selectLot(const ControlLot &chosen)
{
    lot = chosen;
    emit changed();
    // Choosing a lot reloads its flags. Choosing an analyte does not, because the status map
    // already covers every analyte of the lot.
    startDetached(view, refreshNotDone(), loadStatus());
}

void BiochemPageState::selectAnalyte(const Analyte &chosen)
{
    analyte = chosen;
    emit changed();
}

void BiochemPageState::back()
{
    // Clearing the material is enough to go back. The lots, analytes and status stay in memory
    // until selectMaterial replaces them.
    material.reset();
    emit changed();
}

void BiochemPageState::setShowArchived(bool on)
{
    showArchived = on;
    emit changed();
}

// ---- actions ----

QCoro::Task<> BiochemPageState::togglePin(ControlMaterial m)
{
    QPointer<BiochemPageState> self(this);
    // m still holds the pin state from before the toggle, so isPinned true here means the write is
    // meant to remove the pin; the same holds for the success text below.
    QString notDone = m.isPinned ? QStringLiteral("سنجاق «") + m.name + QStringLiteral("» برداشته نشد")
                                 : QStringLiteral("«") + m.name + QStringLiteral("» سنجاق نشد");
    try {
        QCoro::Task<> write = repo().setMaterialPinned(m.id, !m.isPinned);
        co_await std::move(write);
        if (!self)
            co_return;
        // From here the write has succeeded, so a later failure concerns reading the page again,
        // not the pin.
        notDone = refreshNotDone();
        // The ids are taken before loadMaterials, which through selectMaterial resets the
        // selection to the first lot and analyte; restoreSelection puts them back when they are
        // still listed.
        const std::optional<qint64> lotId = lot ? std::optional<qint64>(lot->id) : std::nullopt;
        const std::optional<qint64> analyteId = analyte ? std::optional<qint64>(analyte->id) : std::nullopt;
        snack(m.isPinned ? QStringLiteral("سنجاق «") + m.name + QStringLiteral("» برداشته شد")
                         : QStringLiteral("«") + m.name + QStringLiteral("» بالای فهرست سنجاق شد"),
              colors::info);
        QCoro::Task<> reload = loadMaterials();
        co_await std::move(reload);
        if (!self)
            co_return;
        restoreSelection(lotId, analyteId);
    } catch (...) {
        if (self)
            showFailure(view, notDone);
    }
}

QCoro::Task<> BiochemPageState::addMaterial()
{
    QPointer<BiochemPageState> self(this);
    try {
        QCoro::Task<std::optional<bool>> ask = showMaterialDialog(view, repo());
        const std::optional<bool> saved = co_await std::move(ask);
        // Only a saved dialog (true) reads the list again; a cancel gives false or nullopt and
        // ends here.
        if (!self || saved != true)
            co_return;
        QCoro::Task<> reload = loadMaterials();
        co_await std::move(reload);
    } catch (...) {
        // The dialog has said when its write failed; what fails here is reading the page again.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> BiochemPageState::editMaterial()
{
    if (!material)
        co_return;
    QPointer<BiochemPageState> self(this);
    try {
        QCoro::Task<std::optional<bool>> ask = showEditMaterialDialog(view, repo(), *material);
        const std::optional<bool> saved = co_await std::move(ask);
        if (!self || saved != true)
            co_return;
        // As in togglePin, the selection is remembered before the reread resets it.
        const std::optional<qint64> lotId = lot ? std::optional<qint64>(lot->id) : std::nullopt;
        const std::optional<qint64> analyteId = analyte ? std::optional<qint64>(analyte->id) : std::nullopt;
        QCoro::Task<> reload = loadMaterials();
        co_await std::move(reload);
        if (!self)
            co_return;
        restoreSelection(lotId, analyteId);
        // The success message appears only after the reread and the restored selection succeeded;
        // a failed reread shows refreshNotDone instead.
        snack(QStringLiteral("مشخصات سرم کنترل ذخیره شد"), colors::success);
    } catch (...) {
        // The dialog has said when its write failed; what fails here is reading the page again.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> BiochemPageState::addLot()
{
    if (!material)
        co_return;
    QPointer<BiochemPageState> self(this);
    try {
        QCoro::Task<std::optional<qint64>> ask = showLotDialog(view, repo(), *material);
        const std::optional<qint64> newId = co_await std::move(ask);
        // The material is checked again after the dialog, because back() may have cleared it while
        // the dialog was open.
        if (!self || !newId || !material)
            co_return;
        QCoro::Task<> again = reloadSelecting(*newId);
        co_await std::move(again);
    } catch (...) {
        // The dialog has said when its write failed; what fails here is reading the page again.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

// Unlike reselectMaterial, this selects the given lot rather than the first. Example: new lot 7 is
// third in the list. selectMaterial picks the first lot and loads its status, then lot 7 is
// selected and its status is loaded again.
QCoro::Task<> BiochemPageState::reloadSelecting(qint64 lotId)
{
    if (!material)
        co_return;
    QPointer<BiochemPageState> self(this);
    QCoro::Task<> select = selectMaterial(*material);
    co_await std::move(select);
    if (!self)
        co_return;
    if (auto found = findById(lots, lotId)) {
        lot = found;
        emit changed();
    }
    QCoro::Task<> st = loadStatus();
    co_await std::move(st);
}

// The parameters are taken by value, so they live in the coroutine frame across its awaits rather
// than in the caller's.
QCoro::Task<> BiochemPageState::confirmDelete(QString title, QString text, QString notDone,
                                             std::function<QCoro::Task<>()> remove, std::function<void()> forget)
{
    QPointer<BiochemPageState> self(this);
    try {
        QCoro::Task<std::optional<bool>> ask = confirmDialog(view, title, text, QStringLiteral("حذف"), true);
        const std::optional<bool> answer = co_await std::move(ask);
        if (!self || answer != true)
            co_return;
        QCoro::Task<> write = remove();
        co_await std::move(write);
        if (!self)
            co_return;
        // The delete has succeeded; later failures concern the reread.
        notDone = refreshNotDone();
        // forget clears the deleted item from the selection before the reread, which then chooses
        // the first remaining lot or analyte.
        forget();
        QCoro::Task<> select = reselectMaterial();
        co_await std::move(select);
    } catch (...) {
        if (self)
            showFailure(view, notDone);
    }
}

QCoro::Task<> BiochemPageState::archiveLot()
{
    if (!material || !lot)
        co_return;
    QPointer<BiochemPageState> self(this);
    // The lot is copied, so the id written and the number in the messages stay those of this lot
    // even if the selection changes during the write.
    const ControlLot target = *lot;
    QString notDone = QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» آرشیو نشد");
    try {
        QCoro::Task<> write = repo().archiveLot(target.id);
        co_await std::move(write);
        if (!self)
            co_return;
        notDone = refreshNotDone();
        snack(QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» آرشیو شد"), colors::info);
        // The archived lot is not kept selected; selectMaterial picks the first lot read, as it
        // does for any reread.
        QCoro::Task<> select = reselectMaterial();
        co_await std::move(select);
    } catch (...) {
        if (self)
            showFailure(view, notDone);
    }
}

QCoro::Task<> BiochemPageState::unarchiveLot()
{
    // Only an archived lot can be restored; for any other status the action does nothing.
    if (!material || !lot || lot->status != LotStatus::archived)
        co_return;
    QPointer<BiochemPageState> self(this);
    const ControlLot target = *lot;
    // This first check stops a non-admin before the dialog opens.
    if (!isAdmin()) {
        snack(QStringLiteral("فقط مدیر سیستم می\u200cتواند لات را از آرشیو خارج کند"));
        co_return;
    }
    QString notDone = QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» از آرشیو خارج نشد");
    try {
        QCoro::Task<std::optional<bool>> ask = confirmDialog(
            view, QStringLiteral("بازیابی از آرشیو"),
            QStringLiteral("لات «") + target.lotNumber +
                QStringLiteral("» از آرشیو خارج شود؟ پس از بازیابی دوباره در فهرست لات\u200cها و ثبت داده در دسترس است."),
            QStringLiteral("بازیابی"), false, 0, QStringLiteral("restore"));
        const std::optional<bool> answer = co_await std::move(ask);
        if (!self || answer != true)
            co_return;
        // The right is checked again where the restore is carried out: whoever is signed in now decides.
        if (!isAdmin()) {
            snack(QStringLiteral("فقط مدیر سیستم می\u200cتواند لات را از آرشیو خارج کند"));
            co_return;
        }
        // The repository returns the status the lot takes after leaving the archive, which the
        // success message names.
        QCoro::Task<LotStatus> write = repo().unarchiveLot(target.id);
        const LotStatus now = co_await std::move(write);
        if (!self)
            co_return;
        notDone = refreshNotDone();
        snack(QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» از آرشیو خارج شد — وضعیت: ") +
                  LotStatusX::label(now),
              colors::success);
        // reloadSelecting keeps the restored lot selected instead of falling back to the first
        // lot.
        QCoro::Task<> again = reloadSelecting(target.id);
        co_await std::move(again);
    } catch (...) {
        if (self)
            showFailure(view, notDone);
    }
}

QCoro::Task<> BiochemPageState::editLot()
{
    if (!material || !lot)
        co_return;
    QPointer<BiochemPageState> self(this);
    const ControlLot target = *lot;
    // Only an administrator takes a lot out of the archive, whatever the dialog allowed.
    const auto write = [this, target](LotEdit edit) {
        // Example: a non-admin edits an archived lot and picks active in the dialog. chosen is
        // forced back to archived, while the trimmed number and the start date are still written.
        LotStatus chosen = edit.status;
        if (target.status == LotStatus::archived && !isAdmin())
            chosen = LotStatus::archived;
        // The expiry date is never taken from the dialog; the lot's own value is written back.
        return repo().updateLot(target.id, edit.lotNumber.trimmed(), edit.startDate, target.expireDate, chosen);
    };
    try {
        // The dialog stores the edit and says so itself when that fails.
        QCoro::Task<std::optional<LotEdit>> ask =
            editLotDialog(view, target, isAdmin(), write,
                          QStringLiteral("تغییرات لات «") + target.lotNumber + QStringLiteral("» ذخیره نشد"));
        const std::optional<LotEdit> edit = co_await std::move(ask);
        // No edit means the dialog was cancelled or nothing was stored, so the material is not
        // read again.
        if (!self || !edit)
            co_return;
        QCoro::Task<> select = reselectMaterial();
        co_await std::move(select);
    } catch (...) {
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> BiochemPageState::deleteLot()
{
    if (!material || !lot)
        co_return;
    const ControlLot target = *lot;
    // The lambdas capture this, but confirmDelete calls them only after its own QPointer check.
    QCoro::Task<> run = confirmDelete(
        QStringLiteral("حذف لات"),
        QStringLiteral("لات «") + target.lotNumber +
            QStringLiteral("» و همه\u200cی داده\u200cهای آن برای تمام تست\u200cها حذف شود؟ این عمل بازگشت\u200cناپذیر است."),
        QStringLiteral("لات «") + target.lotNumber + QStringLiteral("» حذف نشد"), [this, id = target.id] { return repo().deleteLot(id); }, [this] { lot.reset(); });
    co_await std::move(run);
}

QCoro::Task<> BiochemPageState::addAnalyte()
{
    if (!material)
        co_return;
    QPointer<BiochemPageState> self(this);
    try {
        QCoro::Task<std::optional<bool>> ask = showAnalyteDialog(view, repo(), material->id);
        const std::optional<bool> saved = co_await std::move(ask);
        if (!self || saved != true)
            co_return;
        QCoro::Task<> select = reselectMaterial();
        co_await std::move(select);
    } catch (...) {
        // The dialog has said when its write failed; what fails here is reading the page again.
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> BiochemPageState::editAnalyte()
{
    if (!material || !analyte)
        co_return;
    QPointer<BiochemPageState> self(this);
    const Analyte target = *analyte;
    const auto write = [this, target](AnalyteEdit edit) {
        // Only the trimmed name and the acceptable CV come from the dialog; unit and tea are
        // written back as the analyte had them.
        return repo().updateAnalyte(target.id, edit.name.trimmed(), target.unit, target.tea, edit.acceptableCv);
    };
    try {
        // The dialog stores the edit and says so itself when that fails.
        QCoro::Task<std::optional<AnalyteEdit>> ask = editAnalyteDialog(
            view, target, write, QStringLiteral("تغییرات تست «") + target.name + QStringLiteral("» ذخیره نشد"));
        const std::optional<AnalyteEdit> edit = co_await std::move(ask);
        if (!self || !edit)
            co_return;
        QCoro::Task<> select = reselectMaterial();
        co_await std::move(select);
    } catch (...) {
        if (self)
            showFailure(view, refreshNotDone());
    }
}

QCoro::Task<> BiochemPageState::deleteAnalyte()
{
    if (!material || !analyte)
        co_return;
    const Analyte target = *analyte;
    QCoro::Task<> run = confirmDelete(
        QStringLiteral("حذف تست"),
        QStringLiteral("تست «") + target.name + QStringLiteral("» و همه\u200cی داده\u200cهای آن حذف شود؟"),
        QStringLiteral("تست «") + target.name + QStringLiteral("» حذف نشد"), [this, id = target.id] { return repo().deleteAnalyte(id); }, [this] { analyte.reset(); });
    co_await std::move(run);
}

QCoro::Task<> BiochemPageState::setFlag(QString key, bool on)
{
    // Any key other than kFlagCv is treated as the Westgard flag.
    if (key == kFlagCv) {
        flagCv = on;
        // Marking the flag as chosen stops a loadFlagSettings still in progress from overwriting
        // it; changed() shows it at once, before the write is stored.
        m_flagCvChosen = true;
    } else {
        flagWestgard = on;
        m_flagWestgardChosen = true;
    }
    emit changed();
    QPointer<BiochemPageState> self(this);
    try {
        // Stored as "1" or "0", the form loadFlagSettings reads back.
        QCoro::Task<> write = AppRegistry::current().database().setSetting(key, on ? QStringLiteral("1") : QStringLiteral("0"));
        co_await std::move(write);
    } catch (...) {
        // The flag stays as chosen for this session; it is not kept for the next one.
        if (self)
            showFailure(view, QStringLiteral("انتخاب نشانه برای دفعه\u200cی بعد ذخیره نشد"));
    }
}

QCoro::Task<> BiochemPageState::toggleFlag(QString key)
{
    // The new value is the opposite of the one held now, whether or not it was ever stored.
    QCoro::Task<> write = setFlag(key, !(key == kFlagCv ? flagCv : flagWestgard));
    co_await std::move(write);
}

// ---- rules ----

std::vector<ControlLot> BiochemPageState::visibleLots() const
{
    // Showing archived lots returns a copy of every lot; otherwise archived ones are filtered out
    // and the order is kept.
    if (showArchived)
        return lots;
    std::vector<ControlLot> out;
    for (const ControlLot &l : lots)
        if (l.status != LotStatus::archived)
            out.push_back(l);
    return out;
}

bool BiochemPageState::isAdmin() const
{
    // The right is read from the signed-in user on each call; with nobody signed in the answer is
    // false.
    const std::optional<User> user = signedInUser();
    return user && user->isAdmin();
}

std::optional<const AnalyteStatus *> BiochemPageState::statusOf(const Analyte &a) const
{
    // The pointer returned points into the status map and stays valid only until that entry is
    // erased or the map is reassigned.
    auto it = status.find(a.id);
    if (it == status.end())
        return std::nullopt;
    return &it->second;
}

bool BiochemPageState::cvHigh(const Analyte &a) const
{
    const auto s = statusOf(a);
    // CV is high only with a status, a set acceptable CV, more than one value and a CV strictly
    // above the limit. Example: n 2, CV 6, limit 5 gives true; n 1 gives false whatever the CV.
    return s && a.acceptableCv && (*s)->n > 1 && (*s)->cv > *a.acceptableCv;
}

bool BiochemPageState::hasViolation(const Analyte &a) const
{
    const auto s = statusOf(a);
    // Any positive count of open violations marks the analyte.
    return s && (*s)->openViolations > 0;
}

QString BiochemPageState::chipTooltip(const Analyte &a) const
{
    QStringList lines;
    const auto s = statusOf(a);
    // showsCvDot being true implies that s and acceptableCv hold values, which the dereferences
    // below rely on. A CV that Numbers::shown rejects is printed as a dash.
    if (showsCvDot(a))
        // Marked so that the line reads right to left although it begins with a Latin formula.
        lines << rtlLine(ltrSpan(QStringLiteral("CV=") + (Numbers::shown((*s)->cv) ? Numbers::significantAgainst((*s)->cv, *a.acceptableCv, 2) : QStringLiteral("-"))) +
                         QStringLiteral("٪ بیش از حد مجاز (") + Numbers::format(*a.acceptableCv) +
                         QStringLiteral("٪)"));
    // showsDashed true likewise implies s holds a value.
    if (showsDashed(a))
        lines << rtlLine(QString::number((*s)->openViolations) + QStringLiteral(" نقض وستگارد رسیدگی\u200cنشده"));
    // The lines are joined by newlines; with neither flag the result is an empty string.
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> BiochemPageState::detailMessage() const
{
    if (lot && analyte)
        return std::nullopt;
    // With both lists empty, the missing lot is named first.
    if (lots.empty())
        return QStringLiteral("ابتدا یک لات نامبر جدید بسازید.");
    if (analytes.empty())
        return QStringLiteral("ابتدا حداقل یک تست تعریف کنید.");
    return QStringLiteral("یک لات و یک تست را انتخاب کنید.");
}

QString BiochemPageState::lotChipLabel(const ControlLot &l)
{
    // The start date falls back to the creation time, and then to the current time.
    const qint64 start = l.startDate ? *l.startDate : (l.createdAt ? *l.createdAt : JalaliUtils::nowMs());
    return rtlLine(joinedParts({nameSpan(l.lotNumber), QStringLiteral("شروع: ") + ltrSpan(JalaliUtils::formatDate(start)),
                                LotStatusX::label(l.status)}));
}

QString BiochemPageState::materialSubtitle(const ControlMaterial &m)
{
    QStringList parts;
    // An absent or empty company or level is left out; with neither, an empty string is returned
    // instead of an empty line.
    if (m.company && !m.company->isEmpty())
        parts << nameSpan(*m.company);
    if (m.level && !m.level->isEmpty())
        parts << QStringLiteral("سطح ") + nameSpan(*m.level);
    return parts.isEmpty() ? QString() : rtlLine(joinedParts(parts));
}

} // namespace qc
