# The layers of src/, lowest first: the files of src/<layer>/ may include the
# headers of their own layer and of the layers listed before it, never of one
# listed after it. The build gives each layer's targets only those headers
# (cmake/layer_targets.cmake) and CTest's layer_includes names an include that
# points up; both read this list, so a new layer is one more line in it.
set(PADLOOM_LAYERS
  base     # what every layer shares: the queues between threads
  protocol # the preset image, the controller's messages and files; pure
  midi     # ports, the worker thread and its transactions
  library  # the library's SQLite file and its thread, and the bank files
  editor   # the editor's state and rules
  ui       # the window's drawing
  print    # the printed sheet and the note maps: the protocol and ui's geometry, no toolkit
  platform # the desktop, the entry points and the command line
  doubles  # the simulated unit for tests, benchmarks and tools/: above all, so
           # nothing of the program can include it
)
