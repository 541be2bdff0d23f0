#pragma once

// The tidy-up of the maintenance menu: after the operator agrees, deletes
// the items without a code or a title and then every programme whose item
// no longer exists, and says so. The statements run one after the other
// without a transaction; a database error goes to the general error display.
void w_zhengliClick();

// The two deletions, in their order.
void tidyUpDatabase();
