// The one source of the target that owns the shared precompiled header: the
// header needs a target to be built in, and this file gives it one.
