/*
 * Keeps the installed price-series source and ends a reference's subscription through it.
 */
#include "formula/SeriesSource.h"

#include "formula/CNrIndex.h"

namespace {

CNrSeriesSource *g_source = nullptr;

}  // namespace

void SetSeriesSource(CNrSeriesSource *source) { g_source = source; }

CNrSeriesSource *GetSeriesSource() { return g_source; }

void ReleaseReferenceSeries(CNrIndexRefother *reference) {
  if (!reference || reference->agent < 0) return;
  if (g_source) g_source->Detach(reference->agent, reference->window);
  // Cleared even with no source installed, so a repeated call returns early.
  reference->agent = -1;
}
