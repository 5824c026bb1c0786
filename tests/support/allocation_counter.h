// Heap allocations made so far by this test program, for the promise that a frame or a
// redrawn text line allocates nothing once it has been drawn.
#pragma once

long AllocationCount();
