// Keeps the support library non-empty when no shared helper exists yet.
namespace bv_testsupport_anchor { int anchor = 0; }
