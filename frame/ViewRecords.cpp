// The records' constructors that read nothing, their images and the conversions of the
// older 340-byte attribute and 4,088-byte view-data images. Kept free of the settings and
// the stores so that the page-file reader can be built on its own.
#include "frame/ViewRecords.h"

#include <cstring>

VIEW_ATTR_12::VIEW_ATTR_12(ZeroFilledTag) {
  std::memset(static_cast<void *>(this), 0, sizeof *this);
  stk.Rederive();
}

void VIEW_ATTR_12::SetImage(const void *image) {
  std::memcpy(static_cast<void *>(this), image, sizeof *this);
  stk.Rederive();
}

MVCDATA_12::MVCDATA_12(ZeroFilledTag) {
  std::memset(static_cast<void *>(this), 0, sizeof *this);
  for (STKPTR &s : overlays) s.Rederive();
}

void MVCDATA_12::SetImage(const void *image) {
  std::memcpy(static_cast<void *>(this), image, sizeof *this);
  for (STKPTR &s : overlays) s.Rederive();
}

void ConvertViewAttr11(const void *image340, const ViewUserDefaults &defaults, VIEW_ATTR_12 *attr) {
  *attr = VIEW_ATTR_12(kZeroFilled);
  std::memcpy(attr->Bytes(), image340, kViewAttr11Bytes);
  attr->stk.Rederive();
  std::memcpy(attr->detail, defaults.detail, sizeof attr->detail);
  attr->property = defaults.property;
}

void ConvertViewData11(const void *image4088, const ViewUserDefaults &defaults, MVCDATA_12 *data) {
  *data = MVCDATA_12(kZeroFilled);
  std::memcpy(data->Bytes(), image4088, kViewData11Bytes);
  for (STKPTR &s : data->overlays) s.Rederive();
  std::memcpy(data->detail, defaults.detail, sizeof data->detail);
  data->property = defaults.property;
}

WORD VIEW_ATTR_12::BoardTab(int index) const {
  if (index < 0 || index >= kMaxBoardTabs) return 0;
  WORD block = 0;
  std::memcpy(&block, Bytes() + offsetof(VIEW_ATTR_12, items) + 2 * index, sizeof block);
  return block;
}

void VIEW_ATTR_12::SetBoardTab(int index, WORD block) {
  if (index < 0 || index >= kMaxBoardTabs) return;
  std::memcpy(Bytes() + offsetof(VIEW_ATTR_12, items) + 2 * index, &block, sizeof block);
}
