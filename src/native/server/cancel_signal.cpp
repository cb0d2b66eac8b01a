/*
 * Each call takes the cell's mutex only to change its fields and take out the stored waiter, then
 * runs that waiter after unlocking. A wait completes when version differs from seen_version or the
 * cell is closed.
 */
#include "native/server/cancel_signal.h"


namespace quarnel {
namespace {


std::optional<CancelCell::Handler> take_waiter(CancelCell& cell) {
  std::optional<CancelCell::Handler> waiter;
  // Swapping leaves the cell with no waiter, so a stored waiter is called at most once.
  waiter.swap(cell.waiter);
  return waiter;
}

}  // namespace

CancelSender& CancelSender::operator=(CancelSender&& other) noexcept {
  if (this != &other) {
    close();
    cell_ = std::move(other.cell_);
  }
  return *this;
}

CancelSender::~CancelSender() { close(); }

void CancelSender::send(bool value) const {
  if (!cell_) return;
  std::optional<CancelCell::Handler> waiter;
  {
    std::lock_guard lock(cell_->mutex);
    if (!cell_->receiver_alive) return;
    cell_->value = value;
    ++cell_->version;
    waiter = take_waiter(*cell_);
    // Marks this send as seen, so the receiver's next wait blocks instead of completing again for
    // it.
    if (waiter) cell_->seen_version = cell_->version;
  }
  if (waiter) (*waiter)({});
}

void CancelSender::close() {
  if (!cell_) return;
  std::optional<CancelCell::Handler> waiter;
  {
    std::lock_guard lock(cell_->mutex);
    cell_->closed = true;
    waiter = take_waiter(*cell_);
  }
  if (waiter) (*waiter)({});
  // Reset after closing, so a later destructor or move-assignment finds no cell and does nothing.
  cell_.reset();
}

CancelReceiver::CancelReceiver(std::shared_ptr<CancelCell> cell) : cell_(std::move(cell)) {
  std::lock_guard lock(cell_->mutex);
  // Sends made before the receiver exists do not complete its first wait.
  cell_->seen_version = cell_->version;
}

CancelReceiver::~CancelReceiver() {
  if (!cell_) return;
  std::lock_guard lock(cell_->mutex);
  cell_->receiver_alive = false;
}

bool CancelReceiver::start_wait(const CancelCell::Handler& complete) {
  {
    std::lock_guard lock(cell_->mutex);
    if (cell_->version == cell_->seen_version && !cell_->closed) {
      cell_->waiter = complete;
      return true;
    }
    cell_->seen_version = cell_->version;
  }
  complete({});
  return false;
}

void CancelReceiver::abort_wait(CancelCell& cell) {
  std::optional<CancelCell::Handler> waiter;
  {
    std::lock_guard lock(cell.mutex);
    waiter = take_waiter(cell);
  }
  if (waiter) (*waiter)(boost::asio::error::operation_aborted);
}

std::pair<CancelSender, CancelReceiver> make_cancel_signal() {
  auto cell = std::make_shared<CancelCell>();
  return {CancelSender(cell), CancelReceiver(cell)};
}

}  // namespace quarnel
