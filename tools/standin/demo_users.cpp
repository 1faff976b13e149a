/*
 * Registers three accounts with the given State, one add_user call after another. The first two
 * share an organisation and a workspace and differ in write access, while the third belongs to
 * another organisation and has org scope. The ids are constants, so repeated runs give the same
 * accounts.
 */
#include "standin/demo_users.hpp"

namespace standin {

void add_demo_users(State& state) {
    // Fixed ids, so that demo data and tests can refer to them.
    const std::string org = "6f1c2a9e-3b7d-4e58-9a41-0c2d5e7f8a13";
    const std::string workspace = "b3e8d4c1-7a26-4f9b-8e05-91d6c3a2f470";
    // The order of the calls matters: the header promises that the first account added is the
    // current user, so a new account belongs after this one.
    state.add_user(User{
        .id = "user_2mQ8vLx4TzR7kNp1aWc9HsJd",
        .email = "maya.okafor@northwind-research.example",
        .given_name = "Maya",
        .family_name = "Okafor",
        .username = "mokafor",
        .org_uuid = org,
        .org_name = "Northwind Research",
        .workspace_uuid = workspace,
        .scope_kind = "workspace",
        .can_read = true,
        .can_write = true,
    });
    // Can read but not write, for trying out what a restricted member of the same workspace sees.
    state.add_user(User{
        .id = "user_2mQ9bFe6YhK3rUt5sGx2LcVn",
        .email = "jonas.lindqvist@northwind-research.example",
        .given_name = "Jonas",
        .family_name = "Lindqvist",
        .username = "jlindqvist",
        .org_uuid = org,
        .org_name = "Northwind Research",
        .workspace_uuid = workspace,
        .scope_kind = "workspace",
        .can_read = true,
        .can_write = false,
    });
    state.add_user(User{
        .id = "user_2mR1cPz8WdN6qAe3vTy7KbMf",
        .email = "priya.raman@harbourline.example",
        .given_name = "Priya",
        .family_name = "Raman",
        .username = "praman",
        .org_uuid = "0d9a7b42-58c3-4e1f-b6a0-2f4e8c1d7b95",
        .org_name = "Harbourline Partners",
        .workspace_uuid = "",
        .scope_kind = "org",
        .can_read = true,
        .can_write = true,
    });
}

}  // namespace standin
