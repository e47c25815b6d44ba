// Keeps the core library non-empty while its rooms fill up.
namespace pelko { int coreLibraryVersion() { return 1; } }
