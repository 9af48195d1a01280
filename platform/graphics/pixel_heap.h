#pragma once

namespace gfx {

// The C heap set up for drawing. Cairo and Pixman take the pixels of every surface, group and
// mask from malloc, and on a virtual machine the first touch of fresh memory costs far more than
// drawing into it (a fault for each 4 KB page: about 100 ms for one screen at 3x). So blocks of
// up to 32 MB come from the heap rather than from mappings of their own, freed memory is kept for
// the next surface instead of going back to the system, and the heap is advised onto huge pages,
// which the system faults in 2 MB at a time.
class PixelHeap {
 public:
  // Once, before drawing starts; later calls do nothing. Does nothing where malloc is not the C
  // library's own (the sanitizers bring theirs).
  static void prepare();
  // Advises what the heap has grown by since the last call; cheap, for each frame.
  static void adviseGrowth();
  // Whether prepare() set the heap up.
  static bool isPrepared();
};

}  // namespace gfx
