# The layers of src/, lowest first: the files of src/<layer>/ may include the
# headers of their own layer and of the layers listed before it, never of one
# listed after it. The build gives each layer's targets only those headers
# (cmake/layer_targets.cmake) and CTest's layer_includes names an include that
# points up; both read this list, so a new layer is one more line in it.
set(PADLOOM_LAYERS
  protocol # the preset image, the controller's messages and files; pure
  midi     # ports, the worker thread and its transactions
  editor   # the editor's state and rules, and the library
  ui       # the window's drawing
  platform # the desktop, the entry points and the command line
  doubles  # the simulated unit for tests, benchmarks and tools/: above all, so
           # nothing of the program can include it
)
