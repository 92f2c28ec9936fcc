/*
 * Works out once from the options where the plot and the main document go and what is listed; bins
 * are settled after the plot's route, since plotted() reads that route.
 */
#include "sine_table_check/read/plan.hpp"

namespace sine_table_check {

Plan plan_of(const Options& options)
{
    Plan plan;
    if (options.plot != nullptr) {
        plan.routes.plot = options.plot_to_stdout ? Place::standard_output : Place::file;
        if (options.plot_to_stdout) {
            plan.routes.main = Place::standard_error;
        }
    }
    plan.json = options.json;
    plan.listed = !options.list ? Listed::none : options.list_all ? Listed::all : Listed::beyond;
    plan.bins = plan.plotted();
    plan.exact_errors = options.json;
    return plan;
}

} // namespace sine_table_check
