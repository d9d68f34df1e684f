// The census of one rule (a stand-in until the unbounded field and the detector arrive).
#include "engine/rule_census.h"

namespace virn {

const char* censusClassName(CensusClass kind) {
    switch (kind) {
        case CensusClass::highway: return "highway";
        case CensusClass::trap: return "trap";
        case CensusClass::undecided: return "undecided";
        case CensusClass::tooBig: return "too-big";
    }
    return "undecided";
}

CensusResult censusRule(std::string_view, const CensusLimits&, CensusWatch*) { return CensusResult{}; }

}  // namespace virn
